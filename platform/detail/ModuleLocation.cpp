// Built into each library on its own (cmake/Modules.cmake): the shared library finds
// its modules in zrkeel/ beside the file it was loaded from, as the package installs
// them and the build tree mirrors it; the static library, which only the build tree's
// programs link, names the build tree's folder (ZRKEEL_MODULE_DIRECTORY_IN_BUILD_TREE).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/detail/PrivateModule.h"

namespace zrkeel::platform {

std::string moduleDirectory() {
#ifdef ZRKEEL_MODULE_DIRECTORY_IN_BUILD_TREE
  return ZRKEEL_MODULE_DIRECTORY_IN_BUILD_TREE;
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) == 0 || !info.dli_fname || !*info.dli_fname) {
    return {};
  }
  std::error_code error;
  const std::filesystem::path loaded = std::filesystem::absolute(info.dli_fname, error);
  if (error) return {};
  const std::filesystem::path beside = (loaded.parent_path() / "zrkeel").lexically_normal();
  if (access(beside.c_str(), F_OK) == 0) return beside.string();
  // Loaded through a link from another folder: the modules are beside the file itself.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(loaded.c_str(), nullptr), &std::free);
  if (resolved) {
    const std::filesystem::path real = std::filesystem::path(resolved.get()).parent_path() / "zrkeel";
    if (access(real.c_str(), F_OK) == 0) return real.string();
  }
  return beside.string();
#endif
}

}  // namespace zrkeel::platform
