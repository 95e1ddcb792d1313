#pragma once

#include <memory>

#include "zrkeel/platform/appkit/NSImage.h"

// An avatar drawn by a static initialiser of this program, which runs before those of
// the library linked after it.
std::shared_ptr<NSImage> avatarDrawnBeforeMain();
