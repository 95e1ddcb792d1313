// The screens of a headless sway with three outputs (scales 1, 1.5 and 2):
// NSScreen::screens() in the process beside a bare wl_output + xdg-output client of the
// same process, and `zrkeel scale` as a whole command beside `swaymsg -t get_outputs`.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/CommandOutput.h"
#include "bench/SwaySession.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "zrkeel/platform/appkit/NSScreen.h"

namespace {

using zrkeel::bench::commandOutput;


struct Outputs {
  zrkeel::bench::SwaySession session;
  // Bound to a member of session, so it must stay declared after it: members are initialised in
  // declaration order.
  zrkeel::testing::Compositor& sway = session.sway;
  bool ready = false;
  Outputs() {
    if (!sway.running()) return;
    // The session's own output plus two created ones make three. At scale 1.5, 1920x1080 becomes
    // 1280x720 logical, so HEADLESS-2 spans x 1280 to 2560 and HEADLESS-3 starts where it ends.
    // The chain stops at the first failed command, and the library must also see three screens.
    ready = sway.swaymsg({"create_output"}) && sway.swaymsg({"create_output"}) &&
            sway.swaymsg({"output", "HEADLESS-2", "resolution", "1920x1080", "position", "1280", "0", "scale", "1.5"}) &&
            sway.swaymsg({"output", "HEADLESS-3", "resolution", "1920x1080", "position", "2560", "0", "scale", "2"}) &&
            NSScreen::screens().size() == 3;
  }
};
// Created on the first call and shared by all benchmarks, so the outputs are set up once, outside
// the timed loops.
Outputs& outputs() {
  static Outputs o;
  return o;
}

// The caller must return on false, since SkipWithError does not leave the benchmark function.
bool ready(benchmark::State& state) {
  if (outputs().ready) return true;
  state.SkipWithError(("no sway with three outputs: " + outputs().sway.error()).c_str());
  return false;
}

void BM_Screens(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto screens = NSScreen::screens();
    if (screens.size() != 3) state.SkipWithError("wrong screens");
    benchmark::DoNotOptimize(screens);
  }
}
BENCHMARK(BM_Screens)->Unit(benchmark::kMicrosecond);

// A bare client: the registry, every wl_output with its xdg_output, one round trip for
// their descriptions, the logical rectangles and the mode widths kept.
struct BareOutput {
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  // The mode width is in physical pixels, the rest in logical ones. For HEADLESS-2 that is 1920
  // against 1280, a ratio equal to its scale of 1.5.
  int modeWidth = 0, x = 0, y = 0, width = 0, height = 0;
};
struct BareClient {
  std::vector<std::unique_ptr<BareOutput>> outputs;
  zxdg_output_manager_v1* manager = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> outputNames;

  std::size_t list() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 0;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener registryListener{
        [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
          auto* self = static_cast<BareClient*>(data);
          // Outputs are only noted here and bound after the round trip, because one may be
          // announced before the xdg-output manager that its xdg_output has to come from.
          if (std::strcmp(interface, wl_output_interface.name) == 0) self->outputNames.emplace_back(name, version);
          if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0)
            self->manager = static_cast<zxdg_output_manager_v1*>(
                wl_registry_bind(r, name, &zxdg_output_manager_v1_interface, 3));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &registryListener, this);
    wl_display_roundtrip(display);
    // Every event up to wl_output version 4 has a handler, even an empty one, because libwayland
    // aborts when an event arrives for a null handler.
    static const wl_output_listener outputListener{
        [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
        [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t, int32_t) {
          // An output may report several modes; only the one flagged as current sets the width.
          if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<BareOutput*>(data)->modeWidth = width;
        },
        [](void*, wl_output*) {}, [](void*, wl_output*, int32_t) {}, [](void*, wl_output*, const char*) {},
        [](void*, wl_output*, const char*) {}};
    static const zxdg_output_v1_listener xdgListener{
        [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
          static_cast<BareOutput*>(data)->x = x;
          static_cast<BareOutput*>(data)->y = y;
        },
        [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
          static_cast<BareOutput*>(data)->width = width;
          static_cast<BareOutput*>(data)->height = height;
        },
        [](void*, zxdg_output_v1*) {}, [](void*, zxdg_output_v1*, const char*) {},
        [](void*, zxdg_output_v1*, const char*) {}};
    for (auto [name, version] : outputNames) {
      auto o = std::make_unique<BareOutput>();
      // A client may not bind above the advertised version, nor should it go above 4, the last one
      // the listener covers: 3 stays 3, and 5 becomes 4.
      o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
      // The listeners keep this raw pointer. It stays valid when the unique_ptr moves into the
      // vector and when the vector grows, since the BareOutput itself does not move.
      wl_output_add_listener(o->output, &outputListener, o.get());
      o->xdg = zxdg_output_manager_v1_get_xdg_output(manager, o->output);
      zxdg_output_v1_add_listener(o->xdg, &xdgListener, o.get());
      outputs.push_back(std::move(o));
    }
    // One round trip serves all outputs, because every bind and xdg_output request was queued
    // before it.
    wl_display_roundtrip(display);
    // Taken before the vector is cleared below.
    std::size_t count = outputs.size();
    for (auto& o : outputs) {
      zxdg_output_v1_destroy(o->xdg);
      wl_output_release(o->output);
    }
    outputs.clear();
    outputNames.clear();
    zxdg_output_manager_v1_destroy(manager);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return count;
  }
};

void BM_BareOutputClient(benchmark::State& state) {
  if (!ready(state)) return;
  // Each iteration uses a new client, so connecting and disconnecting are timed too. Only the
  // number of outputs is checked, not their rectangles.
  for (auto _ : state)
    if (BareClient().list() != 3) state.SkipWithError("wrong outputs");
}
BENCHMARK(BM_BareOutputClient)->Unit(benchmark::kMicrosecond);

void BM_ZrkeelScaleCommand(benchmark::State& state) {
  if (!ready(state)) return;
  // Times a whole process from start to exit. Any output at all passes; the scales printed are not
  // compared.
  for (auto _ : state)
    if (commandOutput({ZRKEEL_TOOL_PATH, "scale"}).empty()) state.SkipWithError("no output");
}
BENCHMARK(BM_ZrkeelScaleCommand)->Unit(benchmark::kMillisecond);

void BM_SwaymsgGetOutputsCommand(benchmark::State& state) {
  if (!ready(state)) return;
  // As with the scale command, only empty output counts as a failure.
  for (auto _ : state)
    if (commandOutput({"swaymsg", "-t", "get_outputs"}).empty()) state.SkipWithError("no output");
}
BENCHMARK(BM_SwaymsgGetOutputsCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
