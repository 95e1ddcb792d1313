#pragma once

// Reaching an X display's socket within a deadline, as xcb_connect would reach it but
// without its unbounded waits. Only platform/ sources and tests include this header.

#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zrkeel::platform::x11 {

// A display name, [protocol/][host]:number[.screen].
struct DisplayAddress {
  std::string protocol;  // "", "unix", "tcp", "inet" or "inet6"
  std::string host;      // "" or "unix" for this machine's local socket
  int number = 0;
  int screen = 0;
};

// The parts of the name, or absent when it is not a display name.
std::optional<DisplayAddress> parseDisplayName(const std::string& name);

// The connection setup's credentials, empty when there are none.
struct DisplayCredentials {
  std::string name;  // "MIT-MAGIC-COOKIE-1"
  std::string data;
};

struct DisplaySocket {
  int fd = -1;  // connected, blocking; the caller owns it
  DisplayCredentials credentials;
  int error = 0;  // the errno of the last attempt when fd is -1 (ETIMEDOUT at the deadline)
};

// Connects to the display's socket: the local abstract socket, then /tmp/.X11-unix/X<n>,
// then TCP on this machine when neither protocol nor host is given; TCP to the host's
// port 6000 + n otherwise. The credentials are looked up in $XAUTHORITY (else
// ~/.Xauthority) for the address actually reached.
DisplaySocket connectDisplaySocket(const DisplayAddress& address, std::chrono::steady_clock::time_point deadline);

}  // namespace zrkeel::platform::x11
