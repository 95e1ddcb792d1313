// The window list of a headless sway with 20 foot windows: ZRCGWindow::windowInformation
// in the process beside a bare client of the same protocol (sway's IPC: get_tree, parsed
// with the same JSON library, the same fields kept in plain structs), and `zrkeel windows`
// as a whole command beside `swaymsg -t get_tree` (the peer).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/CommandOutput.h"
#include "bench/SwaySession.h"
#include "tests/support/Subreaper.h"
#include "zrkeel/ZRCGWindow.h"

namespace {

using zrkeel::bench::commandOutput;

// The count of foot clients started, and the length a window list must have for an iteration to
// count as correct.
constexpr int kWindows = 20;


// The session is declared before sway, which refers into it. ready stays false when sway is not
// running or its windows do not appear in time.
struct Desktop {
  zrkeel::bench::SwaySession session;
  zrkeel::testing::Compositor& sway = session.sway;
  bool ready = false;
  Desktop() {
    if (!sway.running()) return;
    for (int i = 0; i < kWindows; ++i)
      sway.startClient({"foot", "--title=window " + std::to_string(i), "sleep", "3600"});
    // The foot clients map their windows on their own time, so the library's list is polled until
    // it holds exactly 20, for at most 60 seconds.
    ready = zrkeel::testing::waitUntil([] { return ZRCGWindow::windowInformation().size() == kWindows; },
                                       std::chrono::seconds(60));
  }
};
// Built on the first call and shared by later ones, so that starting sway and its clients happens
// in ready(), before a timed loop.
Desktop& desktop() {
  static Desktop d;
  return d;
}

bool ready(benchmark::State& state) {
  if (desktop().ready) return true;
  state.SkipWithError(("no sway with its windows: " + desktop().sway.error()).c_str());
  return false;
}

void BM_WindowInformation(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto windows = ZRCGWindow::windowInformation();
    if (windows.size() != kWindows) state.SkipWithError("wrong list");
    benchmark::DoNotOptimize(windows);
  }
}
BENCHMARK(BM_WindowInformation)->Unit(benchmark::kMillisecond);

struct BareView {
  std::int64_t id, pid;
  std::string name;
  double x, y, width, height;
  bool visible;
};

// Walks the tree depth first. A node with a pid is taken as a view and its children are not
// visited; other nodes are only passed through, and must have both child arrays, since operator[]
// on a const json inserts nothing.
void collect(const nlohmann::json& node, std::vector<BareView>& views) {
  if (node.contains("pid")) {
    const auto& r = node["rect"];
    views.push_back({node["id"], node["pid"], node["name"].is_string() ? node["name"].get<std::string>() : "",
                     r["x"], r["y"], r["width"], r["height"], node["visible"]});
    return;
  }
  for (const char* key : {"nodes", "floating_nodes"})
    for (const auto& child : node[key]) collect(child, views);
}

// A bare IPC client: one blocking exchange, the reply parsed and the views kept.
std::vector<BareView> bareGetTree() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, std::getenv("SWAYSOCK"), sizeof address.sun_path - 1);
  std::vector<BareView> views;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // The request is 14 bytes: the magic in bytes 0 to 5, the payload length at 6 and the message
    // type at 10, both in host byte order. Length 0 says that no payload follows.
    char header[14] = {'i', '3', '-', 'i', 'p', 'c'};
    std::uint32_t length = 0, type = 4;
    std::memcpy(header + 6, &length, 4);
    std::memcpy(header + 10, &type, 4);
    // A stream socket may hand over a reply in pieces, so MSG_WAITALL waits for the whole header,
    // which overwrites the request in the same buffer.
    if (write(fd, header, sizeof header) == sizeof header && recv(fd, header, sizeof header, MSG_WAITALL) == 14) {
      std::memcpy(&length, header + 6, 4);
      std::string payload(length, '\0');
      // A payload cut short is not parsed; views stays empty and the caller's count check reports
      // it.
      if (recv(fd, payload.data(), length, MSG_WAITALL) == static_cast<ssize_t>(length))
        collect(nlohmann::json::parse(payload), views);
    }
  }
  close(fd);
  return views;
}

void BM_BareSwayIPC(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto views = bareGetTree();
    if (views.size() != kWindows) state.SkipWithError("wrong list");
    benchmark::DoNotOptimize(views);
  }
}
BENCHMARK(BM_BareSwayIPC)->Unit(benchmark::kMillisecond);

// Times the whole command, process start included; the output is only checked for being non-empty.
void BM_ZrkeelWindowsCommand(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state)
    if (commandOutput({ZRKEEL_TOOL_PATH, "windows"}).empty()) state.SkipWithError("no output");
}
BENCHMARK(BM_ZrkeelWindowsCommand)->Unit(benchmark::kMillisecond);

void BM_SwaymsgGetTreeCommand(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state)
    if (commandOutput({"swaymsg", "-t", "get_tree"}).empty()) state.SkipWithError("no output");
}
BENCHMARK(BM_SwaymsgGetTreeCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
