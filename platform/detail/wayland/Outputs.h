#pragma once

// The compositor's outputs (wl_output, with zxdg_output_manager_v1 where it is offered),
// for the screens. Only platform/ sources and tests include this header.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/appkit/NSScreen.h"
#include "zrkeel/platform/geometry/CGGeometry.h"

namespace zrkeel::platform::wayland {

struct Output {
  std::string name;
  // In the compositor's logical space: points, origin at the top left, y downwards.
  CGRect logical{};
  // Pixels per point: the current mode's width over the logical width (so 1.5 at a
  // fractional scale), or wl_output's integer scale without xdg-output.
  CGFloat scale = 1.0;
};

// What the compositor says of its outputs, in the order it announced them. Absent when
// no compositor is reachable or it does not answer in time; an output without a current
// mode yet is left out.
std::optional<std::vector<Output>> listOutputs();

// Whether xdg-output gave the sizes (for the tool's session report): the global's
// version, or 0 without it. Absent without a compositor.
struct OutputProtocols {
  unsigned outputs = 0;
  unsigned xdgOutputVersion = 0;
};
std::optional<OutputProtocols> outputProtocols();

// The outputs as the platform's screen frames: the primary output (the one whose
// logical rectangle holds the origin, else the first announced) first, then the others
// in order; each frame in points with its origin at the lower left of the primary
// output and y growing upwards.
struct ScreenFrame {
  CGRect frame;
  CGFloat scale;
};
std::vector<ScreenFrame> screenFrames(const std::vector<Output>& outputs);

// The outputs as screens, by screenFrames; absent when no compositor answers.
std::optional<std::vector<std::shared_ptr<NSScreen>>> listScreens();

}  // namespace zrkeel::platform::wayland
