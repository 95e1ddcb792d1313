#pragma once

// A connection to the Wayland compositor in which every wait has a bound: connecting,
// each round trip and each dispatch give up at a deadline, so a compositor that accepts
// and never answers costs at most that long. Only platform/ sources include this header.

#include <poll.h>
#include <wayland-client-core.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace zrkeel::platform::wayland {

using Clock = std::chrono::steady_clock;

// How long connecting and each exchange with the compositor may take.
inline constexpr std::chrono::milliseconds kAnswerTimeout{2000};

// The deadline kAnswerTimeout from now.
inline Clock::time_point answerDeadline() { return Clock::now() + kAnswerTimeout; }

// What is left until the deadline, as poll() takes it (0 once it has passed).
int millisecondsUntil(Clock::time_point deadline) noexcept;

// Where the environment says the compositor is: WAYLAND_SOCKET (a descriptor the
// compositor handed this process) before WAYLAND_DISPLAY (a socket name under
// XDG_RUNTIME_DIR, or an absolute path). Empty when neither is set.
std::string compositorName();

class Connection {
 public:
  // Connects to the compositor the environment names, or null when none is named or it
  // cannot be reached by the deadline. WAYLAND_SOCKET is one connection for the life of
  // the process: the first call takes it and later calls share it, one at a time (the
  // returned object holds it until it goes).
  static std::unique_ptr<Connection> open(Clock::time_point deadline);
  // Connects to the socket named by WAYLAND_DISPLAY alone (what a process of its own
  // needs: a WAYLAND_SOCKET descriptor belongs to one process).
  static std::unique_ptr<Connection> openDisplaySocket(Clock::time_point deadline);

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  wl_display* display() const noexcept { return display_; }

  // Waits until the compositor has handled every request sent so far, dispatching the
  // events it sends meanwhile. False at the deadline or when the connection broke.
  bool roundtrip(Clock::time_point deadline);

  // Dispatches events until done() holds; false at the deadline or on a broken connection.
  bool dispatchUntil(const std::function<bool()>& done, Clock::time_point deadline);

  // Sends what is queued, then waits up to the timeout for events (which it reads and
  // dispatches) or for the other descriptors' events (left in their revents). False
  // when the connection broke.
  bool pollOnce(std::span<pollfd> others, std::chrono::milliseconds timeout);

 private:
  Connection(wl_display* display, bool owned, std::unique_lock<std::timed_mutex> sharedLock);

  wl_display* display_;
  bool owned_;
  std::unique_lock<std::timed_mutex> sharedLock_;
};

}  // namespace zrkeel::platform::wayland
