#pragma once

// The X11 connection shared by the platform services that reach the display (window
// list, screens, clipboard), with a bound on every wait. Only platform/ sources include
// this header.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zrkeel/platform/DisplayServiceStatus.h"
#include "platform/detail/OwnedHandle.h"

namespace zrkeel::platform::x11 {

using Clock = std::chrono::steady_clock;

// Connecting (the socket and the server's answer to the connection setup) gives up
// after kConnectTimeout; a wait for the server's answers after that gives up after
// kAnswerTimeout. A display that accepts and never answers, or a stopped server, costs
// at most that long.
inline constexpr std::chrono::milliseconds kConnectTimeout{2000};
inline constexpr std::chrono::milliseconds kAnswerTimeout{2000};

// Why a connection could not be had, in the terms of DisplayServiceStatus.h.
struct ConnectFailure {
  DisplayServiceOutcome outcome = DisplayServiceOutcome::succeeded;
  std::string message;
};

// A connection to $DISPLAY. Waits inside xcb (replies, events, the setup) cannot be
// given a timeout, so a watchdog thread of the connection's own shuts the socket down
// when the server has not answered by the deadline the connection's user set (see
// expectAnswers); the waiting call then returns as from a broken connection. The
// watchdog is not waited for when the connection goes: it ends on its own once it
// runs again, and never touches the socket after that.
class Connection {
 public:
  // Connects as xcb_connect would: a local socket (abstract, then /tmp/.X11-unix) or
  // TCP for a host name, with the MIT-MAGIC-COOKIE-1 entry of $XAUTHORITY (or
  // ~/.Xauthority) when there is one. Null when no display is reachable within
  // kConnectTimeout, with the reason in *failure. Never writes to standard error.
  static std::unique_ptr<Connection> open(ConnectFailure* failure = nullptr);

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* get() const noexcept { return c_.get(); }
  // The display's name, as $DISPLAY gives it.
  const std::string& name() const noexcept { return name_; }

  // The answers to what was sent so far are due within kAnswerTimeout from now (or by
  // the deadline): a wait that lasts longer ends the connection.
  void expectAnswers() { expectAnswersBy(Clock::now() + kAnswerTimeout); }
  void expectAnswersBy(Clock::time_point deadline);
  // No answer is due (a program waiting for events for as long as it likes).
  void expectNothing();

  // The connection broke, or the server did not answer in time (stalled).
  bool broken() const noexcept;
  bool stalled() const noexcept;
  // What went wrong, in the terms of DisplayServiceStatus.h (connectionLost).
  std::string brokenMessage() const;

 private:
  struct Watch;
  Connection(xcb_connection_t* c, int watchedSocket, std::string name, Clock::time_point setupDeadline);

  Owned<xcb_connection_t, xcb_disconnect> c_;
  std::string name_;
  std::shared_ptr<Watch> watch_;  // shared with the watchdog thread
};

// Connects to $DISPLAY (Connection::open); null without a reachable display.
std::unique_ptr<Connection> connectToDisplay(ConnectFailure* failure = nullptr);

// The first screen's root window of an open connection.
xcb_screen_t* defaultScreen(xcb_connection_t* connection);

// Interns every name in one round trip (all requests first, then all replies); an atom
// that could not be interned is XCB_ATOM_NONE.
std::vector<xcb_atom_t> internAtoms(Connection& connection, const std::vector<std::string>& names);

// The type of an event, without the bit that marks one sent by a client.
inline std::uint8_t eventType(const xcb_generic_event_t* event) { return event->response_type & 0x7F; }

// What xcb allocated for a reply or an error.
template <typename T>
using Reply = MallocPtr<T>;

// The next event, or null once the deadline has passed or the connection broke.
Reply<xcb_generic_event_t> nextEvent(xcb_connection_t* connection, Clock::time_point deadline);

}  // namespace zrkeel::platform::x11
