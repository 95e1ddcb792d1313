/*
 * Opens the Wayland display over a socket made here or over an inherited descriptor, and drives
 * its event queue with waits that end at a deadline. An opened socket belongs to its Connection,
 * while the display made from WAYLAND_SOCKET lives in one process-wide slot whose lock the
 * Connection keeps until it is destroyed. A round trip runs on the dispatch loop, which in turn
 * repeats the single poll step that flushes, waits, reads and dispatches.
 */
#include "platform/detail/wayland/Connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/detail/OwnedHandle.h"

namespace zrkeel::platform::wayland {
namespace {

// A variable set to the empty string counts as unset.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Text that is not wholly a number from 0 to 65535 gives nothing: "7" yields 7, while "7x" and
// "70000" make open() go on to WAYLAND_DISPLAY.
std::optional<int> socketDescriptor() {
  const char* text = variable("WAYLAND_SOCKET");
  if (!text) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long fd = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || fd < 0 || fd > 65535) return std::nullopt;
  return static_cast<int>(fd);
}

// A connected stream socket to the path, or -1. A listening socket whose queue is full
// refuses at once (EAGAIN) until it makes room: that is retried until the deadline.
int connectSocket(const std::string& path, Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating null must fit too, so a path exactly as long as sun_path is refused.
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  for (;;) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    if (errno == EINTR) continue;
    // The socket does not block, so a connect still under way is awaited here; writability only
    // says that it ended, and SO_ERROR says whether it succeeded.
    if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      if (poll(&p, 1, millisecondsUntil(deadline)) == 1 &&
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
        break;
      }
    } else if (errno == EAGAIN && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    close(fd);
    return -1;
  }
  return fd;
}

std::string displaySocketPath() {
  const char* name = variable("WAYLAND_DISPLAY");
  if (!name) return {};
  if (name[0] == '/') return name;
  const char* runtime = variable("XDG_RUNTIME_DIR");
  if (!runtime) return {};
  return std::string(runtime) + "/" + name;
}

// The connection made from WAYLAND_SOCKET, kept for the life of the process.
struct SharedConnection {
  std::timed_mutex mutex;
  wl_display* display = nullptr;
  // -1 equals no parsed descriptor, so the first open() always goes through the taking step.
  int takenDescriptor = -1;
};
SharedConnection& shared() {
  static auto* connection = new SharedConnection();
  return *connection;
}

}  // namespace

int millisecondsUntil(Clock::time_point deadline) noexcept {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Never negative, which poll() would take as no time limit; less than a millisecond left becomes
  // 0.
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

std::string compositorName() {
  if (const char* socket = variable("WAYLAND_SOCKET")) return std::string("WAYLAND_SOCKET=") + socket;
  if (const char* display = variable("WAYLAND_DISPLAY")) return display;
  return {};
}

Connection::Connection(wl_display* display, bool owned, std::unique_lock<std::timed_mutex> sharedLock)
    : display_(display), owned_(owned), sharedLock_(std::move(sharedLock)) {}

Connection::~Connection() {
  // A shared display stays connected; destroying sharedLock_ then lets the next open() use it.
  if (owned_) wl_display_disconnect(display_);
}

std::unique_ptr<Connection> Connection::openDisplaySocket(Clock::time_point deadline) {
  std::string path = displaySocketPath();
  if (path.empty()) return nullptr;
  int fd = connectSocket(path, deadline);
  if (fd < 0) return nullptr;
  wl_display* display = wl_display_connect_to_fd(fd);
  if (!display) {
    close(fd);
    return nullptr;
  }
  // The display owns the descriptor from here on and closes it when it disconnects.
  return std::unique_ptr<Connection>(new Connection(display, true, {}));
}

std::unique_ptr<Connection> Connection::open(Clock::time_point deadline) {
  std::optional<int> descriptor = socketDescriptor();
  SharedConnection& s = shared();
  if (!descriptor) return openDisplaySocket(deadline);
  std::unique_lock lock(s.mutex, std::defer_lock);
  if (!lock.try_lock_until(deadline)) return nullptr;
  if (s.takenDescriptor != *descriptor) {
    // Only a descriptor that is an open socket is taken, and only once.
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(*descriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return nullptr;
    fcntl(*descriptor, F_SETFD, FD_CLOEXEC);
    if (s.display) wl_display_disconnect(s.display);
    s.display = wl_display_connect_to_fd(*descriptor);
    // Recorded even when connecting failed, so later calls with the same descriptor return null
    // instead of taking it again.
    s.takenDescriptor = *descriptor;
  }
  if (!s.display || wl_display_get_error(s.display) != 0) return nullptr;
  return std::unique_ptr<Connection>(new Connection(s.display, false, std::move(lock)));
}

bool Connection::pollOnce(std::span<pollfd> others, std::chrono::milliseconds timeout) {
  // Reading can be prepared only while the queue is empty, so queued events are dispatched first.
  // Once prepared, every path below must either read or cancel.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) return false;
  }
  // What the socket does not take now goes out on a later call.
  bool unsent = false;
  if (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) {
      wl_display_cancel_read(display_);
      return false;
    }
    unsent = true;
  }
  std::vector<pollfd> fds;
  fds.reserve(others.size() + 1);
  // POLLOUT is asked for only after a partial flush, so the wait ends when the socket has room and
  // the next call can send the rest.
  fds.push_back({wl_display_get_fd(display_), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0});
  fds.insert(fds.end(), others.begin(), others.end());
  int ready = poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(timeout.count(), 0, 60'000)));
  if (ready < 0 && errno != EINTR) {
    wl_display_cancel_read(display_);
    return false;
  }
  std::copy(fds.begin() + 1, fds.end(), others.begin());
  // An error or hang-up also goes to the read, which reports the broken connection.
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
    if (wl_display_read_events(display_) < 0) return false;
  } else {
    wl_display_cancel_read(display_);
  }
  return wl_display_dispatch_pending(display_) >= 0;
}

bool Connection::dispatchUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  for (;;) {
    if (wl_display_dispatch_pending(display_) < 0) return false;
    // Tested before the deadline, so an answer that has already arrived counts even when time is
    // up.
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    if (!pollOnce({}, std::chrono::milliseconds(millisecondsUntil(deadline)))) return false;
  }
}

bool Connection::roundtrip(Clock::time_point deadline) {
  bool answered = false;
  static const wl_callback_listener listener{
      [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
  // Destroyed on return, so an answer that comes after a timeout cannot write to the local flag.
  Owned<wl_callback, wl_callback_destroy> callback(wl_display_sync(display_));
  if (!callback) return false;
  wl_callback_add_listener(callback.get(), &listener, &answered);
  return dispatchUntil([&answered] { return answered; }, deadline);
}

}  // namespace zrkeel::platform::wayland
