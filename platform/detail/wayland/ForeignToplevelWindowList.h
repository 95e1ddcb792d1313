#pragma once

// The windows of wlroots compositors through zwlr_foreign_toplevel_manager_v1. Only
// platform/ sources include this header.

#include <optional>
#include <vector>

#include "platform/detail/wayland/Connection.h"
#include "platform/detail/wayland/Registry.h"
#include "platform/detail/wayland/WindowRecord.h"

namespace zrkeel::platform::wayland {

// The toplevels with their titles, on screen unless minimised. The protocol tells no
// stacking order, pid, geometry or id: the activated window comes first, the others
// follow in the order the compositor announced them, and those keys are missing.
// Absent when the registry lacks the global or the compositor does not answer by the
// deadline.
std::optional<std::vector<WindowRecord>> foreignToplevelWindows(Connection& connection, const Registry& registry,
                                                                Clock::time_point deadline);

}  // namespace zrkeel::platform::wayland
