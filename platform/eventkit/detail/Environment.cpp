/*
 * Turns environment variables into directory paths and a choice of calendar sources, keeping no
 * state between calls. Config and data lookups share one helper, which falls back to a path under
 * the home directory. The source list is parsed separately, in one pass.
 */
#include "platform/eventkit/detail/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <glib.h>

#include <cstdlib>
#include <string_view>

namespace zrkeel::platform::eventkit {
namespace {

std::string fromEnvironment(const char* name, const char* fallbackUnderHome) {
  // XDG base directories must be absolute paths; others are ignored.
  if (const char* v = std::getenv(name); v && v[0] == '/') return v;
  return userHomeDirectory() + "/" + fallbackUnderHome;
}

}  // namespace

std::string userHomeDirectory() {
  // An empty HOME counts as unset; a relative one is returned unchanged.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string userConfigDirectory() { return fromEnvironment("XDG_CONFIG_HOME", ".config"); }
std::string userDataDirectory() { return fromEnvironment("XDG_DATA_HOME", ".local/share"); }

CalendarSources calendarSourcesSetting() {
  const char* value = std::getenv("ZRKEEL_CALENDAR_SOURCES");
  if (!value) return {};
  // Both start off, against the struct's defaults, so naming one source excludes the other.
  CalendarSources named{false, false};
  std::string_view rest = value;
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    // Without a comma, npos makes this the whole remainder: "eds, Folder" yields "eds", then "
    // Folder".
    std::string_view name = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    while (!name.empty() && g_ascii_isspace(name.front())) name.remove_prefix(1);
    while (!name.empty() && g_ascii_isspace(name.back())) name.remove_suffix(1);
    auto is = [&](const char* word) {
      // Equal lengths are required first, so "ed" cannot match "eds".
      return name.size() == std::char_traits<char>::length(word) &&
             g_ascii_strncasecmp(name.data(), word, name.size()) == 0;
    };
    if (is("folder")) named.folder = true;
    if (is("eds")) named.eds = true;
  }
  if (!named.folder && !named.eds) return {};
  return named;
}

}  // namespace zrkeel::platform::eventkit
