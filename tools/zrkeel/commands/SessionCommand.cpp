// zrkeel session: which display system serves the clipboard, the window list and the
// screens, and why.
#include <cstdio>

#include "Command.h"
#include "Options.h"
#include "zrkeel/platform/DesktopSession.h"

namespace zrkeel::cli {
namespace {

// Prints which display systems the session offers, then one line for each service with its backend
// and the reason for it. It only reports: both answers come from DesktopSession, and no choice is
// made here.
int runSession(const Arguments& args) {
  if (!Options(args, {}, {}).positional().empty()) throw UsageError("takes no arguments");
  std::printf("session: %s\n", DesktopSession::choice().c_str());
  // Each line reads service: backend: reason, in the order services() returns them; nothing is
  // sorted or left out here.
  for (const DesktopServiceReport& s : DesktopSession::services())
    std::printf("%s: %s: %s\n", s.service.c_str(), s.backend.c_str(), s.reason.c_str());
  return 0;
}

const CommandRegistration registration({
    "session",
    "say which display system serves the clipboard, windows and screens",
    "  zrkeel session\n\n"
    "  The first line names the display systems the environment offers, in the order\n"
    "  they are tried (WAYLAND_DISPLAY or WAYLAND_SOCKET, then DISPLAY;\n"
    "  ZRKEEL_DESKTOP_BACKEND=wayland or x11 forces one). Then one line for each of\n"
    "  clipboard, windows and screens: wayland, x11, in-process or none, with the\n"
    "  protocol that serves it and why the ones before it did not.\n",
    runSession,
});

}  // namespace
}  // namespace zrkeel::cli
