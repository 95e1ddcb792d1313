#pragma once

// What a compositor tells of one window, as the window list's entry. Only platform/
// sources and tests include this header.

#include <cstdint>
#include <optional>
#include <string>

#include "zrkeel/platform/foundation/NSAny.h"
#include "zrkeel/platform/geometry/CGGeometry.h"

namespace zrkeel::platform::wayland {

// A property the compositor does not tell stays absent and becomes a missing key.
struct WindowRecord {
  std::optional<std::uint32_t> number;
  std::optional<std::int32_t> pid;
  std::optional<std::string> name;
  std::optional<CGRect> bounds;  // compositor coordinates, origin at the top left
  std::optional<bool> onscreen;
  std::optional<std::int32_t> layer;
  // None of the compositors' protocols carries a window's opacity, and they draw windows
  // opaque unless a user rule says otherwise: as a window without an opacity property
  // under X11, the entry says 1.0.
  double alpha = 1.0;
};

// The entry with the keys of CGWindow.h.
NSAny windowEntry(const WindowRecord& record);

}  // namespace zrkeel::platform::wayland
