// Built into each library on its own: the shared library finds the owner program
// relative to where it was loaded from (ZRKEEL_OWNER_PROGRAM_FROM_LIBRARY, the
// install's libexec folder relative to its library folder, which the build tree
// mirrors); the static library, which only the build tree's programs link, names the
// build tree's copy (ZRKEEL_OWNER_PROGRAM_IN_BUILD_TREE).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/detail/DetachedOwner.h"
#include "platform/detail/OwnedHandle.h"

namespace zrkeel::platform {

std::string ownerProgramPath() {
#ifdef ZRKEEL_OWNER_PROGRAM_IN_BUILD_TREE
  return ZRKEEL_OWNER_PROGRAM_IN_BUILD_TREE;
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownerProgramPath), &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
  auto besideLibrary = [](const std::filesystem::path& library) {
    return (library.parent_path() / ZRKEEL_OWNER_PROGRAM_FROM_LIBRARY / kClipboardOwnerProgramName).lexically_normal();
  };
  std::error_code error;
  const std::filesystem::path loaded = std::filesystem::absolute(info.dli_fname, error);
  if (error) return {};
  std::filesystem::path program = besideLibrary(loaded);
  if (access(program.c_str(), X_OK) == 0) return program.string();
  // A link to the library from elsewhere: the program is beside the library itself.
  MallocPtr<char> resolved(realpath(loaded.c_str(), nullptr));
  if (resolved) {
    std::filesystem::path beside = besideLibrary(resolved.get());
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return program.string();
#endif
}

}  // namespace zrkeel::platform
