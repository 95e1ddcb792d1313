#pragma once

// The X11 connection shared by the platform services that reach the display (window
// list, screens, clipboard). Only platform/ sources include this header.

#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

namespace zrkeel::platform::x11 {

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const noexcept;
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// A new connection to $DISPLAY, or null when no display is reachable (no $DISPLAY, or
// the server refuses). Never writes to standard error.
Connection connectToDisplay();

// The first screen's root window of an open connection.
xcb_screen_t* defaultScreen(xcb_connection_t* connection);

// Interns every name in one round trip (all requests first, then all replies); an atom
// that could not be interned is XCB_ATOM_NONE.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* connection, const std::vector<std::string>& names);

// Frees what xcb allocated for a reply or an error.
struct FreeDeleter {
  void operator()(void* p) const noexcept;
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace zrkeel::platform::x11
