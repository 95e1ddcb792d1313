/*
 * Builds window records from KDE's plasma window management protocol in two roundtrips. The first
 * collects the announced window ids and the stacking order in a Management; the second follows a
 * get_window request for each id and fills a PlasmaWindow through windowListener. plasmaWindows
 * then merges the stacking order with the announcements and emits the records front to back. The
 * listeners write to the local Management and to heap-held PlasmaWindows, so both must stay alive
 * while events are dispatched.
 */
#include "platform/detail/wayland/PlasmaWindowList.h"

#include <wayland-client.h>

#include <algorithm>
#include <memory>

#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "plasma-window-management-client-protocol.h"

namespace zrkeel::platform::wayland {
namespace {

// Tied to the two listener tables below, whose slots are matched to events by position. Raising it
// means adding a handler for each event that the newer version can send.
constexpr std::uint32_t kManagementVersion = 16;

struct PlasmaWindow {
  std::uint32_t id = 0;
  org_kde_plasma_window* proxy = nullptr;
  std::uint32_t version = 0;
  std::optional<std::string> title;
  std::uint32_t pid = 0;
  std::uint32_t state = 0;
  bool unmapped = false;
  std::optional<CGRect> geometry;

  ~PlasmaWindow() {
    if (!proxy) return;
    // The destroy request is missing from older versions of the interface, and sending it there
    // would be a protocol error. In that case only the client's proxy is freed.
    if (version >= ORG_KDE_PLASMA_WINDOW_DESTROY_SINCE_VERSION)
      org_kde_plasma_window_destroy(proxy);
    else
      wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
  }

  WindowRecord record() const {
    WindowRecord r;
    r.number = id;
    // A pid of 0 stands for not reported. The field is unsigned on the wire, so a value above
    // INT32_MAX is left out rather than turned into a negative pid.
    if (pid != 0 && pid <= INT32_MAX) r.pid = static_cast<std::int32_t>(pid);
    r.name = title;
    r.bounds = geometry;
    r.onscreen = !unmapped && !(state & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED);
    // Keep-above is tested first, so it wins if both flags are set.
    if (state & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_KEEP_ABOVE)
      r.layer = kCGFloatingWindowLevel;
    else if (state & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_KEEP_BELOW)
      r.layer = -1;
    else
      r.layer = kCGNormalWindowLevel;
    return r;
  }
};

struct Management {
  std::vector<std::uint32_t> announced;  // window ids, in announcement order
  // Absent until the compositor sends an order, which differs from an order that is empty.
  std::optional<std::vector<std::uint32_t>> stacking;  // bottom to top

  void announce(std::uint32_t id) {
    // A window can be announced by either of two events, with or without a uuid. Dropping repeats
    // gives each id one proxy and one record.
    if (std::find(announced.begin(), announced.end(), id) == announced.end()) announced.push_back(id);
  }
};

const org_kde_plasma_window_management_listener managementListener{
    ignoreEvent<org_kde_plasma_window_management*, std::uint32_t>,
    [](void* data, org_kde_plasma_window_management*, std::uint32_t id) { static_cast<Management*>(data)->announce(id); },
    [](void* data, org_kde_plasma_window_management*, wl_array* ids) {
      auto* m = static_cast<Management*>(data);
      const auto* first = static_cast<const std::uint32_t*>(ids->data);
      // Each event carries the whole order, so emplace replaces the earlier one. The array's size
      // is in bytes, hence the division: 12 bytes are 3 ids.
      m->stacking.emplace(first, first + ids->size / sizeof(std::uint32_t));
    },
    ignoreEvent<org_kde_plasma_window_management*, const char*>,
    [](void* data, org_kde_plasma_window_management*, std::uint32_t id, const char*) {
      static_cast<Management*>(data)->announce(id);
    },
};

PlasmaWindow* windowOf(void* data) { return static_cast<PlasmaWindow*>(data); }

const org_kde_plasma_window_listener windowListener{
    [](void* data, org_kde_plasma_window*, const char* title) { windowOf(data)->title = title ? title : ""; },
    ignoreEvent<org_kde_plasma_window*, const char*>,
    [](void* data, org_kde_plasma_window*, std::uint32_t flags) { windowOf(data)->state = flags; },
    ignoreEvent<org_kde_plasma_window*, std::int32_t>,
    ignoreEvent<org_kde_plasma_window*, const char*>,
    [](void* data, org_kde_plasma_window*) { windowOf(data)->unmapped = true; },
    ignoreEvent<org_kde_plasma_window*>,
    ignoreEvent<org_kde_plasma_window*, org_kde_plasma_window*>,
    [](void* data, org_kde_plasma_window*, std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
      windowOf(data)->geometry = CGRectMake(x, y, width, height);
    },
    ignoreEvent<org_kde_plasma_window*>,
    [](void* data, org_kde_plasma_window*, std::uint32_t pid) { windowOf(data)->pid = pid; },
    ignoreEvent<org_kde_plasma_window*, const char*>,
    ignoreEvent<org_kde_plasma_window*, const char*>,
    ignoreEvent<org_kde_plasma_window*, const char*, const char*>,
    ignoreEvent<org_kde_plasma_window*, const char*>,
    ignoreEvent<org_kde_plasma_window*, const char*>,
    ignoreEvent<org_kde_plasma_window*, const char*>,
};

}  // namespace

std::optional<std::vector<WindowRecord>> plasmaWindows(Connection& connection, const Registry& registry,
                                                       Clock::time_point deadline) {
  // Returning nothing here lets the caller tell a compositor without this protocol from one that
  // has no windows.
  const Global* global = registry.find(org_kde_plasma_window_management_interface.name);
  if (!global) return std::nullopt;
  OwnedProxy<org_kde_plasma_window_management, org_kde_plasma_window_management_destroy> management(
      registry.bind<org_kde_plasma_window_management>(*global, &org_kde_plasma_window_management_interface,
                                                      kManagementVersion));
  Management m;
  org_kde_plasma_window_management_add_listener(management.get(), &managementListener, &m);
  // The compositor announces its windows and their stacking order once bound, and each
  // window's state once asked for it.
  if (!connection.roundtrip(deadline)) return std::nullopt;
  std::vector<std::unique_ptr<PlasmaWindow>> windows;
  for (std::uint32_t id : m.announced) {
    auto w = std::make_unique<PlasmaWindow>();
    w->id = id;
    w->proxy = org_kde_plasma_window_management_get_window(management.get(), id);
    // Read from the proxy itself, as the window takes its version from the management object it
    // was requested through.
    w->version = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(w->proxy));
    // Must be attached before the next roundtrip dispatches the window's first events.
    org_kde_plasma_window_add_listener(w->proxy, &windowListener, w.get());
    windows.push_back(std::move(w));
  }
  // With no windows there is nothing to wait for, and the result is an empty list. Otherwise the
  // same deadline covers this wait too, so a slow first roundtrip leaves less time for it.
  if (!windows.empty() && !connection.roundtrip(deadline)) return std::nullopt;

  std::vector<std::uint32_t> order;  // front to back
  if (m.stacking) order.assign(m.stacking->rbegin(), m.stacking->rend());
  // Adds the windows that the stacking order lacks, behind the others and latest first. Announced
  // 1, 2, 3 with a bottom-to-top stacking of 1, 3 gives 3, 1, 2. Without any stacking order the
  // result is 3, 2, 1.
  for (auto id = m.announced.rbegin(); id != m.announced.rend(); ++id) {
    if (std::find(order.begin(), order.end(), *id) == order.end()) order.push_back(*id);
  }
  std::vector<WindowRecord> records;
  for (std::uint32_t id : order) {
    auto w = std::find_if(windows.begin(), windows.end(), [id](const auto& candidate) { return candidate->id == id; });
    // The stacking order may name an id that was not announced; it has no PlasmaWindow and is
    // skipped.
    if (w != windows.end()) records.push_back((*w)->record());
  }
  return records;
}

}  // namespace zrkeel::platform::wayland
