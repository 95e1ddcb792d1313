#pragma once

// Marks the library's public interface: the families and the platform types they
// speak in. Everything else is built with hidden visibility.
#define ZR_EXPORT __attribute__((visibility("default")))

// Keeps a member of an exported class (for example its private implementation) out of
// the library's interface.
#define ZR_HIDDEN __attribute__((visibility("hidden")))
