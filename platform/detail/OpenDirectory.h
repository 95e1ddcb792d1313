#pragma once

// A directory stream that closes on every way out, exceptions included. Private to the
// platform layer.

#include <dirent.h>

#include <memory>
#include <string>

namespace zrkeel::platform {

struct DirectoryCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using OpenDirectory = std::unique_ptr<DIR, DirectoryCloser>;

// Null when the folder cannot be opened.
inline OpenDirectory openDirectory(const std::string& path) noexcept { return OpenDirectory(::opendir(path.c_str())); }

}  // namespace zrkeel::platform
