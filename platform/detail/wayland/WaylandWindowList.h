#pragma once

// The window list of a Wayland session, from the first source that serves it: sway's
// IPC ($SWAYSOCK), KWin's plasma window management, the wlroots foreign-toplevel
// protocol. Only platform/ sources include this header.

#include <optional>
#include <string>
#include <vector>

#include "platform/detail/wayland/WindowRecord.h"

namespace zrkeel::platform::wayland {

struct WaylandWindows {
  std::string source;  // which protocol gave them, for the session report
  std::vector<WindowRecord> windows;
};

// Absent when no compositor answers, or it offers none of the sources.
std::optional<WaylandWindows> waylandWindows();

}  // namespace zrkeel::platform::wayland
