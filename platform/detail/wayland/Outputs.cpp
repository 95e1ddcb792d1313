/*
 * Asks the compositor for its outputs and converts them to screen frames. listOutputs opens its
 * own connection, binds each wl_output, adds an xdg-output where the manager exists, and lets one
 * roundtrip fill an OutputState through the listeners. OutputState::result then reduces the raw
 * events to a logical rectangle and a scale. screenFrames is pure arithmetic that moves those
 * rectangles from y-down compositor space to y-up space based on the primary output, and
 * listScreens chains the two. Waiting is bounded by a single deadline shared by connecting,
 * listing and the roundtrip.
 */
#include "platform/detail/wayland/Outputs.h"

#include <wayland-client.h>

#include <algorithm>
#include <memory>

#include "platform/detail/wayland/Connection.h"
#include "platform/detail/wayland/Registry.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace zrkeel::platform::wayland {
namespace {

constexpr std::uint32_t kOutputVersion = 4;
constexpr std::uint32_t kXdgOutputManagerVersion = 3;

struct OutputState {
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  // The version in use for this output, which decides how the destructor lets go of it.
  std::uint32_t version = 0;
  std::string name;
  std::int32_t x = 0, y = 0, transform = WL_OUTPUT_TRANSFORM_NORMAL;
  std::int32_t modeWidth = 0, modeHeight = 0, integerScale = 1;
  // Left empty until xdg-output reports them, which tells a missing position apart from a real 0.
  std::optional<std::int32_t> logicalX, logicalY, logicalWidth, logicalHeight;

  // The xdg-output goes before the wl_output it describes. The release request exists from version
  // 3 of wl_output on; below that only the client's proxy can be dropped.
  ~OutputState() {
    if (xdgOutput) zxdg_output_v1_destroy(xdgOutput);
    if (output) version >= WL_OUTPUT_RELEASE_SINCE_VERSION ? wl_output_release(output) : wl_output_destroy(output);
  }

  std::optional<Output> result() const {
    // Both stay 0 until a current mode arrives, and a size of 0 would give a useless scale.
    if (modeWidth <= 0 || modeHeight <= 0) return std::nullopt;
    // The mode is in the output's own orientation; logical sizes are after the transform.
    bool turned = transform & 1;
    // The quarter-turn transforms have odd values (1, 3, 5 and 7), so the low bit tells whether
    // width and height swap. A 3840x2160 mode turned by 90 degrees becomes 2160 wide and 3840
    // high.
    CGFloat pixelsWide = turned ? modeHeight : modeWidth;
    CGFloat pixelsHigh = turned ? modeWidth : modeHeight;
    Output o;
    o.name = name;
    // The width must be positive because it divides the scale below: 3840 pixels over 2560 points
    // gives 1.5. The position falls back to wl_output's own when xdg-output sent only a size.
    if (logicalWidth && logicalHeight && *logicalWidth > 0 && *logicalHeight > 0) {
      o.logical = CGRectMake(logicalX.value_or(x), logicalY.value_or(y), *logicalWidth, *logicalHeight);
      o.scale = pixelsWide / *logicalWidth;
    } else {
      // The floor of 1 keeps a zero or negative factor from reaching the division. With a factor
      // of 2, a 3840x2160 mode becomes 1920x1080 points.
      CGFloat scale = std::max(integerScale, 1);
      o.logical = CGRectMake(x, y, pixelsWide / scale, pixelsHigh / scale);
      o.scale = scale;
    }
    return o;
  }
};

const wl_output_listener outputListener{
    [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t, const char*,
       const char*, std::int32_t transform) {
      auto* s = static_cast<OutputState*>(data);
      s->x = x;
      s->y = y;
      s->transform = transform;
    },
    [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
      // An output may list several modes; only the current one describes what it shows.
      if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
      auto* s = static_cast<OutputState*>(data);
      s->modeWidth = width;
      s->modeHeight = height;
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output*, std::int32_t factor) { static_cast<OutputState*>(data)->integerScale = factor; },
    [](void* data, wl_output*, const char* name) { static_cast<OutputState*>(data)->name = name ? name : ""; },
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener xdgOutputListener{
    [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
      auto* s = static_cast<OutputState*>(data);
      s->logicalX = x;
      s->logicalY = y;
    },
    [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
      auto* s = static_cast<OutputState*>(data);
      s->logicalWidth = width;
      s->logicalHeight = height;
    },
    [](void*, zxdg_output_v1*) {},
    [](void* data, zxdg_output_v1*, const char* name) {
      auto* s = static_cast<OutputState*>(data);
      // Fills in a name only where wl_output has given none. The wl_output handler assigns without
      // this test, so its name wins whichever event comes first.
      if (s->name.empty() && name) s->name = name;
    },
    [](void*, zxdg_output_v1*, const char*) {},
};

}  // namespace

std::optional<std::vector<Output>> listOutputs() {
  auto deadline = answerDeadline();
  auto connection = Connection::open(deadline);
  if (!connection) return std::nullopt;
  auto registry = Registry::list(*connection, deadline);
  if (!registry) return std::nullopt;

  // Declared before the states so that it outlives their xdg-outputs. It stays empty when the
  // global is missing, and sizes then come from the mode and the integer scale.
  OwnedProxy<zxdg_output_manager_v1, zxdg_output_manager_v1_destroy> manager;
  if (const Global* g = registry->find(zxdg_output_manager_v1_interface.name))
    manager.reset(registry->bind<zxdg_output_manager_v1>(*g, &zxdg_output_manager_v1_interface, kXdgOutputManagerVersion));
  std::vector<std::unique_ptr<OutputState>> states;
  for (const Global& g : registry->all(wl_output_interface.name)) {
    auto state = std::make_unique<OutputState>();
    state->version = std::min(g.version, kOutputVersion);
    state->output = registry->bind<wl_output>(g, &wl_output_interface, kOutputVersion);
    // The listener keeps this raw pointer. It survives the move into the vector, since only the
    // unique_ptr moves and not the state.
    wl_output_add_listener(state->output, &outputListener, state.get());
    if (manager) {
      state->xdgOutput = zxdg_output_manager_v1_get_xdg_output(manager.get(), state->output);
      zxdg_output_v1_add_listener(state->xdgOutput, &xdgOutputListener, state.get());
    }
    states.push_back(std::move(state));
  }
  // Every output sends its description at once when bound.
  if (!connection->roundtrip(deadline)) return std::nullopt;
  std::vector<Output> outputs;
  for (const auto& state : states) {
    if (auto o = state->result()) outputs.push_back(std::move(*o));
  }
  return outputs;
}

std::optional<OutputProtocols> outputProtocols() {
  auto deadline = answerDeadline();
  auto connection = Connection::open(deadline);
  if (!connection) return std::nullopt;
  auto registry = Registry::list(*connection, deadline);
  if (!registry) return std::nullopt;
  OutputProtocols p;
  p.outputs = static_cast<unsigned>(registry->all(wl_output_interface.name).size());
  // The version the compositor advertises, not the one listOutputs binds with.
  if (const Global* g = registry->find(zxdg_output_manager_v1_interface.name)) p.xdgOutputVersion = g->version;
  return p;
}

std::vector<ScreenFrame> screenFrames(const std::vector<Output>& outputs) {
  std::vector<ScreenFrame> frames;
  if (outputs.empty()) return frames;
  auto holdsOrigin = [](const Output& o) {
    // The right and bottom edges are exclusive: an output at x -1920 that is 1920 wide ends at 0
    // and does not hold the origin, so its neighbour starting at 0 does.
    return o.logical.origin.x <= 0 && o.logical.origin.y <= 0 && o.logical.origin.x + o.logical.size.width > 0 &&
           o.logical.origin.y + o.logical.size.height > 0;
  };
  auto primary = std::find_if(outputs.begin(), outputs.end(), holdsOrigin);
  if (primary == outputs.end()) primary = outputs.begin();
  const CGRect p = primary->logical;
  auto frameOf = [&p](const Output& o) {
    CGFloat x = o.logical.origin.x - p.origin.x;
    // Measures from the primary's bottom edge up to this output's bottom edge. With a 1920x1080
    // primary at 0,0, a 1280x720 output at 1920,0 gets y = 1080 - 720 = 360, and one directly
    // below the primary gets a negative y.
    CGFloat y = (p.origin.y + p.size.height) - (o.logical.origin.y + o.logical.size.height);
    return ScreenFrame{CGRectMake(x, y, o.logical.size.width, o.logical.size.height), o.scale};
  };
  frames.push_back(frameOf(*primary));
  for (auto o = outputs.begin(); o != outputs.end(); ++o) {
    // Compares positions in the list, not contents, so a mirrored output with the same rectangle
    // is kept.
    if (o != primary) frames.push_back(frameOf(*o));
  }
  return frames;
}

// Absent means that the compositor could not be asked; an empty list means that it answered
// without a usable output.
std::optional<std::vector<std::shared_ptr<NSScreen>>> listScreens() {
  auto outputs = listOutputs();
  if (!outputs) return std::nullopt;
  std::vector<std::shared_ptr<NSScreen>> screens;
  for (const ScreenFrame& f : screenFrames(*outputs)) screens.push_back(std::make_shared<NSScreen>(f.frame, f.scale));
  return screens;
}

}  // namespace zrkeel::platform::wayland
