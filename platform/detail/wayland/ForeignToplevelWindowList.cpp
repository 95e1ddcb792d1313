/*
 * Takes one snapshot of a wlroots compositor's toplevels and turns it into window records.
 * foreignToplevelWindows binds the manager and runs a single roundtrip, during which
 * managerListener creates a Toplevel for each announced handle and handleListener fills it in.
 * Both listeners write through raw pointers, to the local list and to its heap-held elements, so
 * these must outlive the dispatch. The records are built after the roundtrip and copy what they
 * need, since the handles are destroyed on return.
 */
#include "platform/detail/wayland/ForeignToplevelWindowList.h"

#include <wayland-client.h>

#include <algorithm>
#include <memory>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace zrkeel::platform::wayland {
namespace {

// Tied to handleListener, whose slots follow the protocol's event order up to the parent event
// that version 3 added. A higher version needs a handler for each event it brings.
constexpr std::uint32_t kManagerVersion = 3;

struct Toplevel {
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  std::optional<std::string> title;
  bool minimized = false;
  bool activated = false;
  bool closed = false;

  // Destroys the handle without a null check, so a Toplevel must be given its handle before it can
  // go away.
  ~Toplevel() { zwlr_foreign_toplevel_handle_v1_destroy(handle); }
};

Toplevel* toplevelOf(void* data) { return static_cast<Toplevel*>(data); }

const zwlr_foreign_toplevel_handle_v1_listener handleListener{
    [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) { toplevelOf(data)->title = title ? title : ""; },
    ignoreEvent<zwlr_foreign_toplevel_handle_v1*, const char*>,
    ignoreEvent<zwlr_foreign_toplevel_handle_v1*, wl_output*>,
    ignoreEvent<zwlr_foreign_toplevel_handle_v1*, wl_output*>,
    [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
      Toplevel* t = toplevelOf(data);
      // Each event carries the full set of states, so both flags are worked out afresh; an empty
      // array clears them.
      const auto* first = static_cast<const std::uint32_t*>(states->data);
      const auto* last = first + states->size / sizeof(std::uint32_t);
      t->minimized = std::find(first, last, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED) != last;
      t->activated = std::find(first, last, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) != last;
    },
    ignoreEvent<zwlr_foreign_toplevel_handle_v1*>,
    [](void* data, zwlr_foreign_toplevel_handle_v1*) { toplevelOf(data)->closed = true; },
    ignoreEvent<zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*>,
};

using Toplevels = std::vector<std::unique_ptr<Toplevel>>;

const zwlr_foreign_toplevel_manager_v1_listener managerListener{
    [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
      auto t = std::make_unique<Toplevel>();
      t->handle = handle;
      // The list owns each Toplevel by pointer, so this address stays valid when the vector grows.
      zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, t.get());
      static_cast<Toplevels*>(data)->push_back(std::move(t));
    },
    ignoreEvent<zwlr_foreign_toplevel_manager_v1*>,
};

}  // namespace

std::optional<std::vector<WindowRecord>> foreignToplevelWindows(Connection& connection, const Registry& registry,
                                                                Clock::time_point deadline) {
  const Global* global = registry.find(zwlr_foreign_toplevel_manager_v1_interface.name);
  if (!global) return std::nullopt;
  OwnedProxy<zwlr_foreign_toplevel_manager_v1, zwlr_foreign_toplevel_manager_v1_destroy> manager(
      registry.bind<zwlr_foreign_toplevel_manager_v1>(*global, &zwlr_foreign_toplevel_manager_v1_interface,
                                                      kManagerVersion));
  Toplevels toplevels;
  zwlr_foreign_toplevel_manager_v1_add_listener(manager.get(), &managerListener, &toplevels);
  // Binding announces every toplevel with its title and states.
  bool answered = connection.roundtrip(deadline);
  zwlr_foreign_toplevel_manager_v1_stop(manager.get());
  if (!answered) return std::nullopt;
  // Announced A, B, C with B activated gives B, A, C: the stable form keeps A before C.
  std::stable_partition(toplevels.begin(), toplevels.end(), [](const auto& t) { return t->activated; });
  std::vector<WindowRecord> records;
  for (const auto& t : toplevels) {
    // A window can close during the very roundtrip that announced it.
    if (t->closed) continue;
    WindowRecord r;
    r.name = t->title;
    r.onscreen = !t->minimized;
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace zrkeel::platform::wayland
