/*
 * Decides which display system serves the clipboard, the screens and the window list. All three
 * start from sessionChoice, which reads the environment on each call and gives the systems to try,
 * in order, with a sentence that explains the choice. They walk that order until a system answers.
 * X11, when listed, comes last, so screens and windows return its answer as final, whereas the
 * clipboard still checks for a null store. The clipboard and the window list record a status when
 * the walk ends without a result.
 */
#include "platform/detail/DesktopSession.h"

#include <cstdlib>

#include "platform/detail/DisplayServiceReport.h"
#include "platform/detail/wayland/Connection.h"
#include "platform/detail/wayland/DataControlClipboard.h"
#include "platform/detail/wayland/Outputs.h"
#include "platform/detail/wayland/WaylandWindowList.h"
#include "platform/detail/x11/X11Clipboard.h"
#include "platform/detail/x11/X11Screens.h"
#include "zrkeel/platform/foundation/NSArray.h"

namespace zrkeel::platform {
namespace {

// An empty variable counts as unset: with WAYLAND_DISPLAY empty and DISPLAY=:0, the choice is X11
// alone.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::string setting(const char* name, const char* value) { return std::string(name) + "=" + value; }

}  // namespace

SessionChoice sessionChoice() {
  const char* forced = variable("ZRKEEL_DESKTOP_BACKEND");
  // Held back until the end, because the branches below assign the reason and would overwrite it.
  std::string ignored;
  if (forced) {
    std::string value = forced;
    // A forced system is the whole order, so nothing is tried after it, and the display variables
    // are not consulted. The match is exact: "X11" in capitals is ignored.
    if (value == "wayland") return {{DisplaySystem::wayland}, "forced by ZRKEEL_DESKTOP_BACKEND=wayland"};
    if (value == "x11") return {{DisplaySystem::x11}, "forced by ZRKEEL_DESKTOP_BACKEND=x11"};
    ignored = "; ZRKEEL_DESKTOP_BACKEND=" + value + " is neither wayland nor x11 and is ignored";
  }
  const char* socket = variable("WAYLAND_SOCKET");
  const char* wayland = variable("WAYLAND_DISPLAY");
  const char* display = variable("DISPLAY");
  SessionChoice choice;
  // WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 gives Wayland, then X11. If both Wayland variables
  // are set, the reason names the socket, which libwayland also prefers.
  if (socket || wayland) {
    choice.order.push_back(DisplaySystem::wayland);
    choice.reason = socket ? setting("WAYLAND_SOCKET", socket) : setting("WAYLAND_DISPLAY", wayland);
    if (display) {
      choice.order.push_back(DisplaySystem::x11);
      choice.reason += ", then X11 where the compositor lacks a protocol (" + setting("DISPLAY", display) + ")";
    }
  } else if (display) {
    choice.order.push_back(DisplaySystem::x11);
    choice.reason = setting("DISPLAY", display) + " and no Wayland compositor named";
  } else {
    choice.reason = "none of WAYLAND_DISPLAY, WAYLAND_SOCKET and DISPLAY is set";
  }
  choice.reason += ignored;
  return choice;
}

// Null means that no shared clipboard was reached; the status tells whether no display was named
// or none answered.
std::unique_ptr<NSPasteboardStore> sessionClipboardStore() {
  SessionChoice choice = sessionChoice();
  if (choice.order.empty()) {
    reportDisplayService(DisplayService::pasteboard, DisplayServiceOutcome::noDisplay,
                         "the text stays inside each process, since " + choice.reason);
    return nullptr;
  }
  for (DisplaySystem system : choice.order) {
    auto store = system == DisplaySystem::wayland ? wayland::connectClipboardStore() : x11::connectClipboardStore();
    // A null store passes the turn to the next system, X11 included, so a failure there reaches
    // the status check below.
    if (store) return store;
  }
  // The X11 backend says why it failed; the compositor's does not.
  if (!lastDisplayServiceStatus(DisplayService::pasteboard).failed())
    reportDisplayService(DisplayService::pasteboard, DisplayServiceOutcome::unreachable,
                         "no clipboard answers: the compositor (" + wayland::compositorName() +
                             ") does not answer or offers no data-control protocol");
  return nullptr;
}

std::vector<std::shared_ptr<NSScreen>> sessionScreens() {
  for (DisplaySystem system : sessionChoice().order) {
    if (system == DisplaySystem::x11) return x11::listScreens();
    // Only an absent result moves on to X11. A list that is present but empty is an answer and
    // ends the walk.
    if (auto screens = wayland::listScreens()) return std::move(*screens);
  }
  return {};
}

namespace {

// Holds no state: the choice is made anew for each list, so one shared object follows changes in
// the environment.
class SessionWindowList final : public CGWindowListBackend {
 public:
  std::shared_ptr<NSArray> copyWindowList() override {
    SessionChoice choice = sessionChoice();
    for (DisplaySystem system : choice.order) {
      // Returned even when empty, so that the status the X11 backend reported is not replaced by
      // one from below.
      if (system == DisplaySystem::x11) return x11Backend()->copyWindowList();
      if (auto windows = wayland::waylandWindows()) {
        std::vector<NSAny> entries;
        entries.reserve(windows->windows.size());
        // The order is kept as received, since callers read the array as front to back.
        for (const auto& w : windows->windows) entries.push_back(wayland::windowEntry(w));
        return NSArray::arrayWithObjects(std::move(entries));
      }
    }
    // The X11 backend says why it failed; here nothing gave a list.
    if (choice.order.empty()) {
      reportDisplayService(DisplayService::windowList, DisplayServiceOutcome::noDisplay,
                           "no display (" + choice.reason + ")");
    } else {
      // Wayland was the only system in the order here, as X11 would already have returned; the
      // message therefore speaks of the compositor alone.
      reportDisplayService(DisplayService::windowList, DisplayServiceOutcome::unreachable,
                           "no window list: the compositor (" + wayland::compositorName() +
                               ") does not answer, or offers neither sway's IPC, plasma window management nor "
                               "foreign-toplevel");
    }
    // An empty array rather than null, which keeps the promise that CGWindowListCopyWindowInfo is
    // never absent.
    return NSArray::array();
  }
};

}  // namespace

// The static is built once, on first use and safely across threads; every caller shares that
// object.
std::shared_ptr<CGWindowListBackend> sessionWindowListBackend() {
  static const auto backend = std::make_shared<SessionWindowList>();
  return backend;
}

}  // namespace zrkeel::platform
