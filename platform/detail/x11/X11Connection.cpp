/*
 * Opens an X display within a time limit and keeps xcb's blocking calls from hanging. Each
 * Connection shares a Watch with a detached watchdog thread; callers set a deadline through
 * expectAnswersBy and lift it with expectNothing. When a deadline passes, the watchdog shuts the
 * socket down, the blocked xcb call returns, and the connection stays broken for good. nextEvent
 * waits with poll under a deadline of its own, while internAtoms relies on the watchdog.
 */
#include "platform/detail/x11/X11Connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/detail/ThreadSafety.h"
#include "platform/detail/x11/X11DisplaySocket.h"

namespace zrkeel::platform::x11 {
namespace {

// Stands for no deadline. It is later than any real time, so a deadline set while the watchdog
// sleeps on it counts as sooner and wakes it.
constexpr Clock::time_point kNever = Clock::time_point::max();

std::string seconds(std::chrono::milliseconds bound) {
  return std::to_string(bound.count() / 1000) + " s";
}

ConnectFailure failure(DisplayServiceOutcome outcome, std::string message) { return {outcome, std::move(message)}; }

}  // namespace


std::unique_ptr<Connection> Connection::open(ConnectFailure* failed) {
  ConnectFailure ignored;
  // Lets the code below write its reason whether or not the caller wants one.
  ConnectFailure& why = failed ? *failed : ignored;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    why = failure(DisplayServiceOutcome::noDisplay, "no display ($DISPLAY is not set)");
    return nullptr;
  }
  const std::string name = display;
  auto address = parseDisplayName(name);
  if (!address) {
    why = failure(DisplayServiceOutcome::unreachable, "$DISPLAY '" + name + "' is not a display name");
    return nullptr;
  }
  const Clock::time_point deadline = Clock::now() + kConnectTimeout;
  DisplaySocket socket = connectDisplaySocket(*address, deadline);
  if (socket.fd < 0) {
    why = failure(DisplayServiceOutcome::unreachable,
                  "cannot connect to the X display " + name + " (" +
                      (socket.error == ETIMEDOUT ? "no answer within " + seconds(kConnectTimeout)
                                                 : std::string(std::strerror(socket.error))) +
                      ")");
    return nullptr;
  }
  // The watchdog shuts down a duplicate: xcb closes its own descriptor when the setup
  // fails, and the number may be reused at once.
  int watched = fcntl(socket.fd, F_DUPFD_CLOEXEC, 0);
  if (watched < 0) {
    close(socket.fd);
    why = failure(DisplayServiceOutcome::unreachable, "cannot connect to the X display " + name + " (" +
                                                          std::string(std::strerror(errno)) + ")");
    return nullptr;
  }
  std::unique_ptr<Connection> connection;
  try {
    // Made before xcb has a connection, so that the watchdog already covers the setup in
    // xcb_connect_to_fd, which blocks. If this throws, no destructor runs, and both descriptors
    // are closed here.
    connection.reset(new Connection(nullptr, watched, name, deadline));
  } catch (...) {
    close(watched);
    close(socket.fd);
    why = failure(DisplayServiceOutcome::unreachable, "cannot connect to the X display " + name);
    return nullptr;
  }
  xcb_auth_info_t auth{};
  xcb_auth_info_t* credentials = nullptr;
  // auth points into socket.credentials, which outlives the call. With no name, xcb gets null and
  // sends no authorization.
  if (!socket.credentials.name.empty()) {
    auth.namelen = static_cast<int>(socket.credentials.name.size());
    auth.name = socket.credentials.name.data();
    auth.datalen = static_cast<int>(socket.credentials.data.size());
    auth.data = socket.credentials.data.data();
    credentials = &auth;
  }
  // xcb takes the descriptor, also when the setup fails.
  connection->c_.reset(xcb_connect_to_fd(socket.fd, credentials));
  // Lifted before the check: from here on the watchdog can no longer expire, so stalled() gives a
  // final answer.
  connection->expectNothing();
  if (xcb_connection_has_error(connection->c_.get()) || connection->stalled()) {
    why = connection->stalled()
              ? failure(DisplayServiceOutcome::unreachable,
                        "cannot connect to the X display " + name + " (no answer within " + seconds(kConnectTimeout) + ")")
              : failure(DisplayServiceOutcome::unreachable,
                        "the X display " + name + " refused the connection (not authorized?)");
    return nullptr;
  }
  return connection;
}

// What the connection and its watchdog thread share.
struct Connection::Watch {
  Mutex mutex;
  ConditionVariable wake;
  // A duplicate of xcb's descriptor, which xcb never closes under the watchdog.
  int socket ZR_GUARDED_BY(mutex) = -1;
  Clock::time_point deadline ZR_GUARDED_BY(mutex);       // kNever when no answer is due
  Clock::time_point sleepingUntil ZR_GUARDED_BY(mutex);  // when the watchdog looks next (kNever: when woken)
  bool expired ZR_GUARDED_BY(mutex) = false;
  bool closing ZR_GUARDED_BY(mutex) = false;

  // Sleeps until the deadline, or until woken when there is none, then looks at the shared fields
  // again, so an early wake only leads to another sleep. The wait releases the mutex; everything
  // else, the shutdown included, runs with it held.
  void run() {
    MutexLock lock(mutex);
    while (!closing) {
      sleepingUntil = deadline;
      if (deadline == kNever) {
        wake.wait(mutex);
      } else {
        wake.waitUntil(mutex, deadline);
      }
      // The deadline may have moved during the sleep: set for 10 s and then moved to 12 s, the
      // watchdog wakes at 10, finds nothing due and sleeps until 12.
      if (!closing && deadline != kNever && Clock::now() >= deadline) {
        // The blocked read or write inside xcb returns, and xcb marks the connection broken.
        shutdown(socket, SHUT_RDWR);
        expired = true;
        deadline = kNever;
      }
    }
  }
};

Connection::Connection(xcb_connection_t* c, int watchedSocket, std::string name, Clock::time_point setupDeadline)
    : c_(c), name_(std::move(name)), watch_(std::make_shared<Watch>()) {
  {
    MutexLock lock(watch_->mutex);
    watch_->socket = watchedSocket;
    watch_->deadline = watch_->sleepingUntil = setupDeadline;
  }
  // The thread holds its own reference to the Watch, so it may still be leaving run() after the
  // Connection is gone.
  std::thread([watch = watch_] { watch->run(); }).detach();
}

Connection::~Connection() {
  int socket;
  {
    MutexLock lock(watch_->mutex);
    // Once this is set under the mutex, the watchdog no longer touches the socket, so no late
    // shutdown can hit a descriptor number reused after the close below.
    watch_->closing = true;
    socket = watch_->socket;
  }
  watch_->wake.notifyOne();
  // A connection whose setup failed is an error object of xcb's own, which
  // xcb_disconnect leaves alone.
  c_.reset();
  close(socket);
}

// Waking the watchdog costs a switch to its thread: it is woken only when it would look
// too late. Otherwise it finds the new deadline (or none) when it looks.
void Connection::expectAnswersBy(Clock::time_point deadline) {
  bool sooner;
  {
    MutexLock lock(watch_->mutex);
    // With the watchdog due to look at 10 s, a deadline of 8 s wakes it and one of 12 s does not.
    sooner = deadline < watch_->sleepingUntil;
    watch_->deadline = deadline;
  }
  if (sooner) watch_->wake.notifyOne();
}

void Connection::expectNothing() {
  MutexLock lock(watch_->mutex);
  // Needs no wake: the watchdog looks at its old time, finds no deadline and goes back to sleep.
  watch_->deadline = kNever;
}

bool Connection::stalled() const noexcept {
  MutexLock lock(watch_->mutex);
  return watch_->expired;
}

// expired is never cleared, so a stalled connection counts as broken even before xcb has noticed
// the shutdown.
bool Connection::broken() const noexcept { return stalled() || xcb_connection_has_error(c_.get()); }

std::string Connection::brokenMessage() const {
  if (stalled()) return "the X display " + name_ + " stopped answering (nothing within " + seconds(kAnswerTimeout) + ")";
  return "the connection to the X display " + name_ + " was lost";
}

std::unique_ptr<Connection> connectToDisplay(ConnectFailure* failure) { return Connection::open(failure); }

// Null stands for a passed deadline as well as for a failed connection; Connection::broken() tells
// which.
Reply<xcb_generic_event_t> nextEvent(xcb_connection_t* connection, Clock::time_point deadline) {
  for (;;) {
    // Asked before polling: an event xcb has already read into its queue would not make the
    // descriptor readable again.
    if (xcb_generic_event_t* event = xcb_poll_for_event(connection)) return Reply<xcb_generic_event_t>(event);
    if (xcb_connection_has_error(connection)) return nullptr;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return nullptr;
    pollfd p{xcb_get_file_descriptor(connection), POLLIN, 0};
    // Waits in slices of at most 1000 ms: 2500 ms left become about 1000, 1000 and 500. A signal
    // only starts another turn, which works out the time left anew.
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR) return nullptr;
  }
}

xcb_screen_t* defaultScreen(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

std::vector<xcb_atom_t> internAtoms(Connection& connection, const std::vector<std::string>& names) {
  xcb_connection_t* c = connection.get();
  std::vector<xcb_intern_atom_cookie_t> cookies;
  cookies.reserve(names.size());
  // The requests are all queued before the first reply is read, so seven names cost one round trip
  // rather than seven. The 0 has the server create an atom that does not exist yet.
  for (const auto& name : names)
    cookies.push_back(xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()));
  connection.expectAnswers();
  std::vector<xcb_atom_t> atoms;
  atoms.reserve(names.size());
  for (auto cookie : cookies) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    // A failed name keeps its place, so the result matches names index by index, as
    // internClipboardAtoms needs.
    atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
  }
  return atoms;
}

}  // namespace zrkeel::platform::x11
