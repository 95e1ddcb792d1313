#pragma once

// Which display system carries the desktop services (clipboard, window list, screens),
// chosen afresh on every call from the environment. Only platform/ sources include
// this header.

#include <string>
#include <vector>

namespace zrkeel::platform {

enum class DisplaySystem { wayland, x11 };

struct SessionChoice {
  // The systems to try, in order: a service whose protocol the first lacks goes on to
  // the next. Empty when there is no display at all.
  std::vector<DisplaySystem> order;
  // One line: what in the environment made the choice.
  std::string reason;
};

// ZRKEEL_DESKTOP_BACKEND=wayland or x11 forces that system alone (another value is
// ignored). Otherwise Wayland when WAYLAND_DISPLAY or WAYLAND_SOCKET is set, with X11
// after it when DISPLAY is also set (XWayland); X11 alone when only DISPLAY is.
SessionChoice sessionChoice();

}  // namespace zrkeel::platform
