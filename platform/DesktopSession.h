#pragma once

#include <string>
#include <vector>

#include "zrkeel/platform/Export.h"

// What the platform layer sees of the desktop session: which display system serves
// the clipboard, the window list and the screens, and why. Asked afresh on every call
// (the services choose on every call too), by reaching the compositor and the X
// display as the services would.
struct ZR_EXPORT DesktopServiceReport {
  std::string service;  // "clipboard", "windows" or "screens"
  std::string backend;  // "wayland", "x11", "in-process" (the clipboard) or "none"
  std::string reason;   // one line: the protocol that serves it, or why none does
};

class ZR_EXPORT DesktopSession {
 public:
  DesktopSession() = delete;

  // One line: the display systems the environment names, in the order they are tried.
  static std::string choice();
  // The clipboard, the window list and the screens, in that order.
  static std::vector<DesktopServiceReport> services();
  // The clipboard's alone.
  static DesktopServiceReport clipboard();
};
