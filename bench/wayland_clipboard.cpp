// Copy then paste of 1 KB and 10 MB through a headless sway's data-control clipboard:
// the pasteboard's C functions in the process, and `zrkeel copy` + `zrkeel paste` as
// whole commands, beside `wl-copy` + `wl-paste` (the peers) as whole commands; and the
// paste alone, in the process beside a bare data-control reader of the same process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <poll.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/CommandOutput.h"
#include "bench/SwaySession.h"
#include "tests/support/Subreaper.h"
#include "zrkeel/PasteboardFunctions.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "zrkeel/platform/dispatch/Dispatch.h"

namespace {

using zrkeel::bench::commandOutput;

// One compositor serves every benchmark here. The static is built on the first call, which ready()
// makes before any Text exists, and lives until the process exits.
zrkeel::bench::SwaySession& session() {
  static zrkeel::bench::SwaySession s;
  return s;
}

// A text of the size, in a file for the commands' standard input.
struct Text {
  std::string text;
  std::string path;
  // Build one only after ready() has returned true, because the file goes into the running
  // session's runtime directory.
  explicit Text(std::size_t size) {
    text = "\u00E9 \U0001F600 ";
    while (text.size() < size) text += "clipboard text\n";
    // The cut falls in the ASCII part for both sizes, so no character is split. Size 1000 keeps 66
    // whole lines (998 bytes) and then "cl", so the text has no final newline.
    text.resize(size);
    path = session().sway.runtimeDir() + "/text-" + std::to_string(size);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a command can read it.
    std::ofstream(path, std::ios::binary) << text;
  }
};

// SkipWithError only marks the run as failed and does not leave the benchmark function, so callers
// must return when this gives false.
bool ready(benchmark::State& state) {
  if (session().sway.running()) return true;
  state.SkipWithError(("no sway: " + session().sway.error()).c_str());
  return false;
}

// Owners left by earlier copies end once the next copy takes the selection; those
// still there when a benchmark ends are reaped.
void reapOwners() { zrkeel::testing::endAdoptedChildren(std::chrono::seconds(2)); }

const std::vector<int64_t> kSizes = {1000, 10'000'000};

void BM_CopyThenPasteInProcess(benchmark::State& state) {
  if (!ready(state)) return;
  Text t(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    CopyStringToPasteboard(t.text.c_str());
    bool copied = false;
    // The main queue runs its blocks in order, so once this one has set the flag, anything the
    // copy queued there earlier has run too. The paste below is not tried before that, or before
    // 30 seconds have passed.
    dispatch_async(dispatch_get_main_queue(), [&copied] { copied = true; });
    dispatch_main_run_until([&copied] { return copied; }, std::chrono::seconds(30));
    char* pasted = CopyStringFromPasteboard();
    // The null test must come first, since comparing a string with a null pointer is undefined.
    // The comparison is by content and stops at a NUL, which the text never contains.
    if (!pasted || pasted != t.text) state.SkipWithError("wrong text");
    std::free(pasted);
  }
  // The size is counted once per iteration, although the text travels both in and out.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  reapOwners();
}
BENCHMARK(BM_CopyThenPasteInProcess)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond);

void BM_ZrkeelCopyThenPasteCommands(benchmark::State& state) {
  if (!ready(state)) return;
  Text t(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    commandOutput({ZRKEEL_TOOL_PATH, "copy"}, t.path);
    if (commandOutput({ZRKEEL_TOOL_PATH, "paste"}) != t.text) state.SkipWithError("wrong text");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  reapOwners();
}
BENCHMARK(BM_ZrkeelCopyThenPasteCommands)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond);

void BM_WlCopyThenWlPasteCommands(benchmark::State& state) {
  if (!ready(state)) return;
  Text t(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    commandOutput({"wl-copy"}, t.path);
    // Without --no-newline, wl-paste would add a newline that the text does not have, and the
    // comparison would fail.
    if (commandOutput({"wl-paste", "--no-newline"}) != t.text) state.SkipWithError("wrong text");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  reapOwners();
}
BENCHMARK(BM_WlCopyThenWlPasteCommands)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond);

// The paste half alone, of a text wl-copy serves.
void BM_ZrkeelPasteCommand(benchmark::State& state) {
  if (!ready(state)) return;
  Text t(static_cast<std::size_t>(state.range(0)));
  // The copy is made once, outside the timed loop, so only the paste is measured. wl-copy leaves a
  // process behind to serve the text, so owners are reaped only after the loop.
  commandOutput({"wl-copy"}, t.path);
  for (auto _ : state)
    if (commandOutput({ZRKEEL_TOOL_PATH, "paste"}) != t.text) state.SkipWithError("wrong text");
  reapOwners();
}
BENCHMARK(BM_ZrkeelPasteCommand)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond);

void BM_WlPasteCommand(benchmark::State& state) {
  if (!ready(state)) return;
  Text t(static_cast<std::size_t>(state.range(0)));
  commandOutput({"wl-copy"}, t.path);
  for (auto _ : state)
    if (commandOutput({"wl-paste", "--no-newline"}) != t.text) state.SkipWithError("wrong text");
  reapOwners();
}
BENCHMARK(BM_WlPasteCommand)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond);

void BM_PasteInProcess(benchmark::State& state) {
  if (!ready(state)) return;
  Text t(static_cast<std::size_t>(state.range(0)));
  // The text's owner is another process here, so the main queue need not be run between pastes as
  // in BM_CopyThenPasteInProcess.
  commandOutput({"wl-copy"}, t.path);
  for (auto _ : state) {
    char* pasted = CopyStringFromPasteboard();
    if (!pasted || pasted != t.text) state.SkipWithError("wrong text");
    std::free(pasted);
  }
  reapOwners();
}
BENCHMARK(BM_PasteInProcess)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond);

// What a minimal reader does: connect, list the globals, bind the seat and the manager,
// take the device's selection, ask for UTF-8 text through a pipe and read it to the end.
struct BareReader {
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  zwlr_data_control_offer_v1* selection = nullptr;
  // Holds every offer the device announces and is what destroys them. The selection only points at
  // one of these, so it must not be destroyed separately.
  std::vector<zwlr_data_control_offer_v1*> offers;

  std::string read() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return {};
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener registryListener{
        [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
          auto* self = static_cast<BareReader*>(data);
          if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
          if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
            self->manager = static_cast<zwlr_data_control_manager_v1*>(
                wl_registry_bind(r, name, &zwlr_data_control_manager_v1_interface, 2));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &registryListener, this);
    // Waits until the registry has announced its globals. The seat and manager used on the next
    // line are set by the listener during this call.
    wl_display_roundtrip(display);
    auto* device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    // Binding the manager at version 2 brings in the primary selection event, so the fourth
    // handler is needed even though it does nothing: libwayland aborts on an event whose handler
    // is null.
    static const zwlr_data_control_device_v1_listener deviceListener{
        [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
          static_cast<BareReader*>(data)->offers.push_back(offer);
        },
        [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
          static_cast<BareReader*>(data)->selection = offer;
        },
        [](void*, zwlr_data_control_device_v1*) {},
        [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}};
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, this);
    // Brings in the offers and the selection event that names one of them. With an empty clipboard
    // the selection stays null and the result is an empty string.
    wl_display_roundtrip(display);
    std::string text;
    int fds[2];
    if (selection && pipe2(fds, O_CLOEXEC) == 0) {
      zwlr_data_control_offer_v1_receive(selection, "text/plain;charset=utf-8", fds[1]);
      // The request must leave the client's buffer before the blocking read below, or the owner
      // would never be asked to write and the read would not end.
      wl_display_flush(display);
      // libwayland sends its own duplicate of the descriptor, so this one can go. While it stayed
      // open, the read would never see the end of the pipe.
      close(fds[1]);
      char buffer[1 << 16];
      // Takes up to 65536 bytes at a time, so 10,000,000 bytes need at least 153 reads. Both end
      // of file (0) and an error (-1) stop the loop.
      for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
      close(fds[0]);
    }
    // Also covers offers that were announced but not selected, such as one for the primary
    // selection.
    for (auto* offer : offers) zwlr_data_control_offer_v1_destroy(offer);
    offers.clear();
    selection = nullptr;
    zwlr_data_control_device_v1_destroy(device);
    zwlr_data_control_manager_v1_destroy(manager);
    wl_seat_destroy(seat);
    seat = nullptr;
    manager = nullptr;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return text;
  }
};

void BM_BarePasteInProcess(benchmark::State& state) {
  if (!ready(state)) return;
  Text t(static_cast<std::size_t>(state.range(0)));
  commandOutput({"wl-copy"}, t.path);
  // A new reader per iteration puts connecting, binding and disconnecting inside the measured
  // time, not just the transfer.
  for (auto _ : state)
    if (BareReader().read() != t.text) state.SkipWithError("wrong text");
  reapOwners();
}
BENCHMARK(BM_BarePasteInProcess)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
