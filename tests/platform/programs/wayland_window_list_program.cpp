// Prints the session's Wayland window list the way the library reads it, for tests
// that judge it from a process of its own: the source on the first line, then one line
// per window, front to back, of tab-separated fields
//   number pid layer onscreen x y width height name
// with "-" for what the compositor did not tell. Exits 1 when nothing answered.
//
// It links only the window list, so a compositor that reads each client's executable
// on connecting (KWin, for clients granted its restricted interfaces) reads little.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "platform/detail/wayland/WaylandWindowList.h"

namespace {

template <typename T>
std::string field(const std::optional<T>& value) {
  if (!value) return "-";
  if constexpr (std::is_same_v<T, bool>)
    return *value ? "1" : "0";
  else
    return std::to_string(*value);
}

}  // namespace

int main() {
  auto windows = zrkeel::platform::wayland::waylandWindows();
  if (!windows) {
    std::cerr << "wayland_window_list_program: no compositor answered with a window list\n";
    return 1;
  }
  std::cout << windows->source << '\n';
  for (const auto& w : windows->windows) {
    std::cout << field(w.number) << '\t' << field(w.pid) << '\t' << field(w.layer) << '\t' << field(w.onscreen);
    if (w.bounds)
      std::cout << '\t' << w.bounds->origin.x << '\t' << w.bounds->origin.y << '\t' << w.bounds->size.width << '\t'
                << w.bounds->size.height;
    else
      std::cout << "\t-\t-\t-\t-";
    // A title's tabs and line feeds would split the record.
    std::string name = w.name.value_or("-");
    for (char& c : name)
      if (c == '\t' || c == '\n') c = ' ';
    std::cout << '\t' << name << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}
