#pragma once

// Whether the session has Evolution Data Server, found out without starting anything:
// neither a bus (GLib would autolaunch one for a session without), nor EDS itself (the
// bus would activate it for a call). Private to the platform layer.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace zrkeel::platform::eventkit {

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the socket
// $XDG_RUNTIME_DIR/bus when it is there; absent when the session has no bus.
std::optional<std::string> sessionBusAddress();

// Asks the session bus, on a connection of its own that the bus's end never ends this
// process by, whether EDS's source registry is on it, running or activatable (a name
// starting with org.gnome.evolution.dataserver.Sources in ListNames or
// ListActivatableNames). Calls done exactly once, later, from the caller's
// thread-default main context: false when there is no bus, when it does not answer
// within the bound, or when the registry is not there. A few milliseconds on a session
// that answers.
void checkSessionForEds(std::chrono::milliseconds bound, std::function<void(bool present)> done);

}  // namespace zrkeel::platform::eventkit
