#pragma once

// Parts of the platform built as modules of their own, so that a process maps the
// heavy backends under them (Evolution Data Server's client libraries, librsvg) only
// once it first needs them: NAME.so in the folder zrkeel/ beside the shared library
// (${libdir}/zrkeel/, where the package installs them). A module has no link to the
// library: it exports its entry point and the build it belongs to (ModuleEntry.h), and
// whatever it needs of the library reaches it through that entry. Private to the
// platform layer.

#include <string>

namespace zrkeel::platform {

struct ModuleEntry {
  void* address = nullptr;  // the entry point; null when the module could not be had
  std::string failure;      // then why, in words: the file and what the loader said
};

// The module's entry point, the module loaded once per process (it stays loaded, and
// the first answer for it is every later one). Thread-safe.
ModuleEntry loadModuleEntry(const char* module, const char* entry) noexcept;

// The same for the module in that file, loaded by the dynamic loader's rules (a file
// once loaded stays loaded).
ModuleEntry loadModuleFileEntry(const std::string& path, const char* entry) noexcept;

// The folder modules are loaded from: zrkeel/ beside the shared library, the build
// tree's for the static library, which only the build tree's programs link. Empty when
// the library cannot tell where it was loaded from (never a relative folder, which
// would load code from the current one).
std::string moduleDirectory();

}  // namespace zrkeel::platform
