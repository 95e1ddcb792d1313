#include "platform/detail/PrivateModule.h"

#include <dlfcn.h>

#include <cstring>
#include <map>

#include "platform/detail/ModuleEntry.h"
#include "platform/detail/ThreadSafety.h"

namespace zrkeel::platform {
namespace {

// A failure without memory to say more.
ModuleEntry unexplained() noexcept {
  ModuleEntry none;
  try {
    none.failure = "no memory to load it";
  } catch (...) {
  }
  return none;
}

std::string loaderError() {
  const char* error = dlerror();
  return error ? error : "unknown error";
}

ModuleEntry entryOf(const std::string& path, const char* entry) {
  // In a scope of its own, so that nothing loaded later binds to its libraries, and
  // kept: the GLib types and threads of the backends under it outlive any use of it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return {nullptr, "cannot load " + loaderError()};
  auto* buildOf = reinterpret_cast<const char* (*)()>(dlsym(handle, ZRKEEL_MODULE_BUILD_SYMBOL));
  if (!buildOf) return {nullptr, path + " is not a module of this library"};
  const char* build = buildOf();
  if (std::strcmp(build, ZRKEEL_MODULE_BUILD) != 0) {
    return {nullptr, path + " belongs to build " + build + " of the library, not to " + ZRKEEL_MODULE_BUILD};
  }
  void* address = dlsym(handle, entry);
  if (!address) return {nullptr, path + " has no entry point " + entry};
  return {address, {}};
}

// Each module's first answer, by module and entry point.
struct LoadedModules {
  Mutex mutex;
  std::map<std::string, ModuleEntry> entries ZR_GUARDED_BY(mutex);
};

LoadedModules& loadedModules() {
  static auto* loaded = new LoadedModules();  // never destroyed: the modules stay
  return *loaded;
}

}  // namespace

ModuleEntry loadModuleFileEntry(const std::string& path, const char* entry) noexcept {
  try {
    return entryOf(path, entry);
  } catch (...) {
    return unexplained();
  }
}

ModuleEntry loadModuleEntry(const char* module, const char* entry) noexcept {
  try {
    LoadedModules& loaded = loadedModules();
    MutexLock lock(loaded.mutex);
    const std::string key = std::string(module) + '\n' + entry;
    if (auto it = loaded.entries.find(key); it != loaded.entries.end()) return it->second;
    const std::string directory = moduleDirectory();
    ModuleEntry found = directory.empty()
                            ? ModuleEntry{nullptr, "cannot tell which folder the library was loaded from"}
                            : entryOf(directory + '/' + module + ".so", entry);
    loaded.entries.emplace(key, found);
    return found;
  } catch (...) {
    return unexplained();  // not kept: a later call may have the memory
  }
}

}  // namespace zrkeel::platform
