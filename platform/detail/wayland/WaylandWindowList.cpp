/*
 * Tries the window sources in a fixed order and returns the first that answers, with a label
 * naming it. An empty list is an answer too and ends the search; only an absent one moves on to
 * the next source.
 */
#include "platform/detail/wayland/WaylandWindowList.h"

#include "platform/detail/wayland/Connection.h"
#include "platform/detail/wayland/ForeignToplevelWindowList.h"
#include "platform/detail/wayland/PlasmaWindowList.h"
#include "platform/detail/wayland/Registry.h"
#include "platform/detail/wayland/SwayWindowList.h"

namespace zrkeel::platform::wayland {

std::optional<WaylandWindows> waylandWindows() {
  // sway names its socket to its clients; asking it needs no Wayland connection.
  if (auto windows = swayWindows()) return WaylandWindows{"sway IPC (SWAYSOCK=" + swaySocketPath() + ")", std::move(*windows)};
  // One deadline covers connecting, the registry and both protocols, so time spent on one is lost
  // to the next.
  auto deadline = answerDeadline();
  auto connection = Connection::open(deadline);
  if (!connection) return std::nullopt;
  auto registry = Registry::list(*connection, deadline);
  if (!registry) return std::nullopt;
  if (auto windows = plasmaWindows(*connection, *registry, deadline))
    return WaylandWindows{"org_kde_plasma_window_management", std::move(*windows)};
  if (auto windows = foreignToplevelWindows(*connection, *registry, deadline))
    return WaylandWindows{"zwlr_foreign_toplevel_manager_v1", std::move(*windows)};
  return std::nullopt;
}

}  // namespace zrkeel::platform::wayland
