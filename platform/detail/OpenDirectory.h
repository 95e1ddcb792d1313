#pragma once

// A directory stream that closes on every way out, exceptions included. Private to the
// platform layer.

#include <dirent.h>

#include <string>

#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform {

using OpenDirectory = Owned<DIR, ::closedir>;

// Null when the folder cannot be opened.
inline OpenDirectory openDirectory(const std::string& path) noexcept { return OpenDirectory(::opendir(path.c_str())); }

}  // namespace zrkeel::platform
