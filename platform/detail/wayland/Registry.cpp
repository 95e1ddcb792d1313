/*
 * Collects the globals a compositor announces and binds proxies to them. list comes first: it
 * attaches a listener whose callbacks fill globals_ during a round trip and keep changing it when
 * events are dispatched later. find and all search that list by interface name, and bind goes
 * through bindProxy.
 */
#include "platform/detail/wayland/Registry.h"

#include <wayland-client.h>

#include <algorithm>

namespace zrkeel::platform::wayland {

std::unique_ptr<Registry> Registry::list(Connection& connection, Clock::time_point deadline) {
  std::unique_ptr<Registry> registry(new Registry());
  registry->registry_ = wl_display_get_registry(connection.display());
  if (!registry->registry_) return nullptr;
  // Static because libwayland keeps the pointer to the listener, not a copy.
  static const wl_registry_listener listener{
      [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        static_cast<Registry*>(data)->globals_.push_back({name, interface ? interface : "", version});
      },
      [](void* data, wl_registry*, std::uint32_t name) {
        auto& globals = static_cast<Registry*>(data)->globals_;
        std::erase_if(globals, [name](const Global& g) { return g.name == name; });
      },
  };
  wl_registry_add_listener(registry->registry_, &listener, registry.get());
  if (!connection.roundtrip(deadline)) return nullptr;
  return registry;
}

Registry::~Registry() {
  if (registry_) wl_registry_destroy(registry_);
}

// The result points into globals_, so a later dispatch that adds or removes a global can
// invalidate it.
const Global* Registry::find(const char* interface) const noexcept {
  auto found = std::find_if(globals_.begin(), globals_.end(), [interface](const Global& g) { return g.interface == interface; });
  return found == globals_.end() ? nullptr : &*found;
}

std::vector<Global> Registry::all(const char* interface) const {
  std::vector<Global> matching;
  std::copy_if(globals_.begin(), globals_.end(), std::back_inserter(matching),
               [interface](const Global& g) { return g.interface == interface; });
  return matching;
}

// A global at version 5 with a highest of 3 is bound at 3, one at version 2 at 2.
void* Registry::bindProxy(const Global& global, const wl_interface* interface, std::uint32_t highestVersion) const {
  return wl_registry_bind(registry_, global.name, interface, std::min(global.version, highestVersion));
}

}  // namespace zrkeel::platform::wayland
