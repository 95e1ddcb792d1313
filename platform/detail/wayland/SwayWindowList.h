#pragma once

// sway's windows through its IPC socket ($SWAYSOCK): the get_tree reply, read with a
// JSON library. Only platform/ sources and tests include this header.

#include <optional>
#include <string>
#include <vector>

#include "platform/detail/wayland/WindowRecord.h"

namespace zrkeel::platform::wayland {

// The socket $SWAYSOCK names, or empty.
std::string swaySocketPath();

// sway's windows front to back, or absent when $SWAYSOCK is not set, cannot be reached,
// or sway does not answer (within the answer timeout) with a tree.
std::optional<std::vector<WindowRecord>> swayWindows();

// The windows of a get_tree reply, front to back: the views (nodes with a pid), ordered
// by the focus arrays from the root down (most recently focused first; nodes that no
// focus array names follow in tree order). Each has its con id as the number, its pid,
// its name (missing when null), its rect with the title bar above it (deco_rect) as
// the bounds, and `visible` as on screen (scratchpad windows are not). Absent when the
// text is not such a tree.
std::optional<std::vector<WindowRecord>> swayTreeWindows(const std::string& json);

}  // namespace zrkeel::platform::wayland
