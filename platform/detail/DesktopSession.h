#pragma once

// Which display system carries the desktop services (clipboard, window list, screens),
// chosen afresh on every call from the environment, and the services over it. Only
// platform/ sources include this header.

#include <memory>
#include <string>
#include <vector>

#include "zrkeel/platform/appkit/NSPasteboard.h"
#include "zrkeel/platform/appkit/NSScreen.h"
#include "zrkeel/platform/coregraphics/CGWindow.h"

namespace zrkeel::platform {

enum class DisplaySystem { wayland, x11 };

struct SessionChoice {
  // The systems to try, in order: a service that the first cannot give (no compositor
  // answering, or none of its protocols) goes on to the next. Empty when there is no
  // display at all.
  std::vector<DisplaySystem> order;
  // One line: what in the environment made the choice.
  std::string reason;
};

// ZRKEEL_DESKTOP_BACKEND=wayland or x11 forces that system alone (another value is
// ignored). Otherwise Wayland when WAYLAND_DISPLAY or WAYLAND_SOCKET is set, with X11
// after it when DISPLAY is also set (XWayland); X11 alone when only DISPLAY is.
SessionChoice sessionChoice();

// The clipboard of the first system that has one now, or null.
std::unique_ptr<NSPasteboardStore> sessionClipboardStore();

// The screens of the first system that answers (empty when none does).
std::vector<std::shared_ptr<NSScreen>> sessionScreens();

// The window list of the first system that gives one.
std::shared_ptr<CGWindowListBackend> sessionWindowListBackend();

}  // namespace zrkeel::platform
