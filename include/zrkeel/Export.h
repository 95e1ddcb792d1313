#pragma once

// Marks the library's public interface: the families and the platform types they
// speak in. Everything else is built with hidden visibility.
#define ZR_EXPORT __attribute__((visibility("default")))
