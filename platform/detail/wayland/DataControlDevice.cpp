/*
 * Opens the Wayland connection, lists its globals and records a seat and a data-control manager in
 * the session, from which a DataDevice can then be built.
 */
#include "platform/detail/wayland/DataControlDevice.h"

namespace zrkeel::platform::wayland {

ClipboardReach openDataControlSession(DataControlSession& s, bool displaySocketOnly, Clock::time_point deadline) {
  s.connection = displaySocketOnly ? Connection::openDisplaySocket(deadline) : Connection::open(deadline);
  if (!s.connection) return ClipboardReach::noCompositor;
  s.registry = Registry::list(*s.connection, deadline);
  if (!s.registry) return ClipboardReach::noCompositor;
  s.seat = s.registry->find(wl_seat_interface.name);
#if ZRKEEL_HAVE_EXT_DATA_CONTROL
  s.manager = s.registry->find(ext_data_control_manager_v1_interface.name);
  s.ext = s.manager != nullptr;
#endif
  // Reached with a manager already set when the ext protocol was found, so ext wins if a
  // compositor offers both.
  if (!s.manager) s.manager = s.registry->find(zwlr_data_control_manager_v1_interface.name);
  return s.manager && s.seat ? ClipboardReach::served : ClipboardReach::noProtocol;
}

}  // namespace zrkeel::platform::wayland
