#include "platform/eventkit/detail/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zrkeel::platform::eventkit {
namespace {

std::string home() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string fromEnvironment(const char* name, const char* fallbackUnderHome) {
  // XDG base directories must be absolute paths; others are ignored.
  if (const char* v = std::getenv(name); v && v[0] == '/') return v;
  return home() + "/" + fallbackUnderHome;
}

}  // namespace

std::string userConfigDirectory() { return fromEnvironment("XDG_CONFIG_HOME", ".config"); }
std::string userDataDirectory() { return fromEnvironment("XDG_DATA_HOME", ".local/share"); }

}  // namespace zrkeel::platform::eventkit
