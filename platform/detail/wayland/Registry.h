#pragma once

// The compositor's globals, as its registry announces them. Only platform/ sources
// include this header.

#include <wayland-client-core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/detail/OwnedHandle.h"
#include "platform/detail/wayland/Connection.h"

struct wl_registry;

namespace zrkeel::platform::wayland {

struct Global {
  std::uint32_t name = 0;
  std::string interface;
  std::uint32_t version = 0;
};

class Registry {
 public:
  // Lists the globals in one round trip; null when the compositor does not answer by
  // the deadline.
  static std::unique_ptr<Registry> list(Connection& connection, Clock::time_point deadline);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  const std::vector<Global>& globals() const noexcept { return globals_; }
  // The first global of the interface, or null.
  const Global* find(const char* interface) const noexcept;
  // Every global of the interface, in the order the compositor announced them.
  std::vector<Global> all(const char* interface) const;

  // Binds the global at the lower of its version and the highest this code speaks.
  template <typename Proxy>
  Proxy* bind(const Global& global, const wl_interface* interface, std::uint32_t highestVersion) const {
    return static_cast<Proxy*>(bindProxy(global, interface, highestVersion));
  }

 private:
  Registry() = default;
  void* bindProxy(const Global& global, const wl_interface* interface, std::uint32_t highestVersion) const;

  wl_registry* registry_ = nullptr;
  std::vector<Global> globals_;
};

// A proxy of a generated type, destroyed when it goes out of scope.
template <typename Proxy, void (*destroy)(Proxy*)>
using OwnedProxy = Owned<Proxy, destroy>;

// A listener entry for an event that is of no interest.
template <typename... Args>
void ignoreEvent(void*, Args...) {}

}  // namespace zrkeel::platform::wayland
