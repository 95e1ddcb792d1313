#pragma once

// KWin's windows through org_kde_plasma_window_management. Only platform/ sources
// include this header.

#include <optional>
#include <vector>

#include "platform/detail/wayland/Connection.h"
#include "platform/detail/wayland/Registry.h"
#include "platform/detail/wayland/WindowRecord.h"

namespace zrkeel::platform::wayland {

// The windows front to back (the reverse of the compositor's stacking order; windows
// it leaves out of that order follow, newest first), each with its internal id as the
// number, its pid (missing when the compositor says 0, as for XWayland windows without
// _NET_WM_PID), title, geometry (version 6 and later), on screen when neither
// minimised nor unmapped, and a layer from the keep-above (kCGFloatingWindowLevel) and
// keep-below (-1) states, else kCGNormalWindowLevel. Absent when the registry lacks the
// global or the compositor does not answer by the deadline.
std::optional<std::vector<WindowRecord>> plasmaWindows(Connection& connection, const Registry& registry,
                                                       Clock::time_point deadline);

}  // namespace zrkeel::platform::wayland
