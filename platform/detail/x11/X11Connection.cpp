#include "platform/detail/x11/X11Connection.h"

#include <cstdlib>

namespace zrkeel::platform::x11 {

void ConnectionCloser::operator()(xcb_connection_t* connection) const noexcept {
  xcb_disconnect(connection);
}

void FreeDeleter::operator()(void* p) const noexcept { std::free(p); }

Connection connectToDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  Connection connection(xcb_connect(display, nullptr));
  // xcb_connect never returns null; a failed connection is an object in an error state.
  if (xcb_connection_has_error(connection.get())) return nullptr;
  return connection;
}

xcb_screen_t* defaultScreen(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

std::vector<xcb_atom_t> internAtoms(xcb_connection_t* connection, const std::vector<std::string>& names) {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  cookies.reserve(names.size());
  for (const auto& name : names)
    cookies.push_back(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()));
  std::vector<xcb_atom_t> atoms;
  atoms.reserve(names.size());
  for (auto cookie : cookies) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
  }
  return atoms;
}

}  // namespace zrkeel::platform::x11
