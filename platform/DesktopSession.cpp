/*
 * Reports which display system serves the clipboard, the window list and the screens, and why.
 * Each report walks the order given by sessionChoice() and names the first system whose check
 * succeeds, while a Walk collects the reasons the earlier ones were passed over and appends them
 * to the answer. services() probes the compositor at most once and shares that probe among its
 * three reports; clipboard() makes its own. Nothing is stored here between calls.
 */
#include "zrkeel/platform/DesktopSession.h"

#include <wayland-client.h>

#include <memory>
#include <optional>

#include "platform/detail/DesktopSession.h"
#include "platform/detail/wayland/Connection.h"
#include "platform/detail/wayland/DataControlClipboard.h"
#include "platform/detail/wayland/Registry.h"
#include "platform/detail/wayland/SwayWindowList.h"
#include "platform/detail/x11/X11Connection.h"

namespace {

using zrkeel::platform::DisplaySystem;
namespace wayland = zrkeel::platform::wayland;

// The compositor's globals, or why there are none.
struct CompositorProbe {
  // Declared before registry so that it is destroyed after it, since the registry is listed from
  // this connection.
  std::unique_ptr<wayland::Connection> connection;
  std::unique_ptr<wayland::Registry> registry;
  std::string failure;  // when there is no registry
};

CompositorProbe probeCompositor() {
  CompositorProbe probe;
  // One deadline covers both connecting and listing, so the second step does not start a fresh
  // wait.
  auto deadline = wayland::answerDeadline();
  probe.connection = wayland::Connection::open(deadline);
  if (probe.connection) probe.registry = wayland::Registry::list(*probe.connection, deadline);
  // A failed connection and a failed listing both end here with a null registry, which is why the
  // reports test the registry alone.
  if (!probe.registry) probe.failure = "the compositor (" + wayland::compositorName() + ") does not answer";
  return probe;
}

std::string versioned(const wayland::Global& g) { return g.interface + " v" + std::to_string(g.version); }

std::string x11Display() {
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset.
  return display && *display ? display : "";
}

bool x11Reachable() { return zrkeel::platform::x11::connectToDisplay() != nullptr; }

// Why X11 could not serve: the display it tried, or the unset variable.
std::string noX11Display() {
  const std::string display = x11Display();
  return "no X display at " + (display.empty() ? std::string("$DISPLAY") : display);
}

// Walks the systems in order: the first whose answer is not empty serves the service;
// the reasons the others gave are joined.
struct Walk {
  explicit Walk(const zrkeel::platform::SessionChoice& choice) : order(choice.order) {
    // With no system to try, the loops never run, so the choice's own reason becomes the
    // explanation attached to the fallback answer.
    if (order.empty()) declined = choice.reason;
  }
  // A reference into the caller's SessionChoice, which must outlive the walk.
  const std::vector<DisplaySystem>& order;
  std::string declined;
  void decline(const std::string& why) { declined += (declined.empty() ? "" : "; ") + why; }
  // If the compositor was declined with "A" and X11 with "B", the windows fallback reads "the list
  // is empty, since A; B".
  std::string butFirst(const std::string& reason) const {
    return declined.empty() ? reason : reason + ", since " + declined;
  }
};

DesktopServiceReport clipboardReport(const zrkeel::platform::SessionChoice& choice, const CompositorProbe& probe) {
  Walk walk(choice);
  // Set once Wayland has been tried and declined, so that a later X11 answer is described as
  // XWayland, with its limits. An order that starts with X11 leaves it false.
  bool afterWayland = false;
  for (DisplaySystem system : walk.order) {
    if (system == DisplaySystem::wayland) {
      afterWayland = true;
      if (!probe.registry) {
        walk.decline(probe.failure);
      } else if (auto g = wayland::dataControlGlobal(*probe.registry)) {
        std::string reason = g->interface + " v" + std::to_string(g->version);
        const char* display = std::getenv("WAYLAND_DISPLAY");
        // The protocol is enough to name Wayland as the server, so a missing variable only adds a
        // warning to the reason and does not decline the system.
        if (!display || !*display) reason += "; copying needs WAYLAND_DISPLAY for the owner process";
        return {"clipboard", "wayland", walk.butFirst(reason)};
      } else {
        walk.decline("the compositor offers no data-control protocol");
      }
    } else if (x11Reachable()) {
      std::string reason = "CLIPBOARD of " + x11Display();
      if (afterWayland) reason += " through XWayland: it crosses to Wayland clients only while an X window has focus";
      return {"clipboard", "x11", walk.butFirst(reason)};
    } else {
      walk.decline(noX11Display());
    }
  }
  // Unlike windows and screens, the clipboard has a working fallback, so running out of systems
  // gives "in-process" and not "none".
  return {"clipboard", "in-process", walk.butFirst("the text stays inside each process")};
}

DesktopServiceReport windowsReport(const zrkeel::platform::SessionChoice& choice, const CompositorProbe& probe) {
  Walk walk(choice);
  bool afterWayland = false;
  for (DisplaySystem system : walk.order) {
    if (system == DisplaySystem::wayland) {
      afterWayland = true;
      // Asked before the registry is tested, so sway's list can serve even when the compositor
      // probe failed.
      if (wayland::swayWindows()) return {"windows", "wayland", walk.butFirst("sway IPC (SWAYSOCK=" + wayland::swaySocketPath() + ")")};
      if (!probe.registry) {
        walk.decline(probe.failure);
        continue;
      }
      // The order is the preference: plasma's interface is reported when both are offered.
      for (const char* interface : {"org_kde_plasma_window_management", "zwlr_foreign_toplevel_manager_v1"}) {
        if (const wayland::Global* g = probe.registry->find(interface)) return {"windows", "wayland", walk.butFirst(versioned(*g))};
      }
      walk.decline("the compositor offers neither sway's IPC, plasma window management nor foreign-toplevel");
    } else if (x11Reachable()) {
      std::string reason = "the X window list of " + x11Display();
      if (afterWayland) reason += ": XWayland's windows only, native Wayland windows are not listed";
      return {"windows", "x11", walk.butFirst(reason)};
    } else {
      walk.decline(noX11Display());
    }
  }
  return {"windows", "none", walk.butFirst("the list is empty")};
}

DesktopServiceReport screensReport(const zrkeel::platform::SessionChoice& choice, const CompositorProbe& probe) {
  Walk walk(choice);
  for (DisplaySystem system : walk.order) {
    if (system == DisplaySystem::wayland) {
      if (!probe.registry) {
        walk.decline(probe.failure);
        continue;
      }
      std::string reason = std::to_string(probe.registry->all(wl_output_interface.name).size()) + " wl_output";
      // The output manager only changes the wording; its absence does not decline Wayland.
      if (const wayland::Global* g = probe.registry->find("zxdg_output_manager_v1"))
        reason += " with " + versioned(*g);
      else
        reason += " without xdg-output: integer scales";
      return {"screens", "wayland", walk.butFirst(reason)};
    }
    if (x11Reachable()) return {"screens", "x11", walk.butFirst("the RandR monitors of " + x11Display())};
    walk.decline(noX11Display());
  }
  return {"screens", "none", walk.butFirst("no screens")};
}

CompositorProbe probeIfNamed(const std::vector<DisplaySystem>& order) {
  for (DisplaySystem system : order)
    if (system == DisplaySystem::wayland) return probeCompositor();
  // The empty probe has neither registry nor failure text, which is harmless because the reports
  // read it only on reaching a Wayland entry, and this order has none.
  return {};
}

}  // namespace

std::string DesktopSession::choice() {
  try {
    zrkeel::platform::SessionChoice c = zrkeel::platform::sessionChoice();
    std::string systems;
    for (DisplaySystem system : c.order) {
      if (!systems.empty()) systems += ", then ";
      systems += system == DisplaySystem::wayland ? "wayland" : "x11";
    }
    return (systems.empty() ? std::string("no display") : systems) + ": " + c.reason;
  } catch (const std::exception&) {
    return "unknown: out of memory";
  }
}

std::vector<DesktopServiceReport> DesktopSession::services() {
  try {
    zrkeel::platform::SessionChoice choice = zrkeel::platform::sessionChoice();
    CompositorProbe probe = probeIfNamed(choice.order);
    // The callers get the reports in this fixed order: clipboard, windows, screens.
    return {clipboardReport(choice, probe), windowsReport(choice, probe), screensReport(choice, probe)};
  } catch (const std::exception&) {
    return {};
  }
}

DesktopServiceReport DesktopSession::clipboard() {
  try {
    zrkeel::platform::SessionChoice choice = zrkeel::platform::sessionChoice();
    return clipboardReport(choice, probeIfNamed(choice.order));
  } catch (const std::exception&) {
    // The only path on which the clipboard's system is "none".
    return {"clipboard", "none", "out of memory"};
  }
}
