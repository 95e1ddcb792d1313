// Reading the clipboard: CopyStringFromPasteboard in the process and `zrkeel paste` as a
// whole process, beside `xclip -o` (the peer) as a whole process, against the same
// xclip owner on an Xvfb server of the benchmark's own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/CommandOutput.h"
#include "tests/support/XvfbServer.h"
#include "zrkeel/Pasteboard.h"

extern char** environ;

namespace {

using zrkeel::bench::commandOutput;

// An Xvfb server and an xclip owner of a text of the given size, for one benchmark.
class ClipboardFixture {
 public:
  explicit ClipboardFixture(std::size_t size) {
    if (!server_.running()) return;
    setenv("DISPLAY", server_.display().c_str(), 1);
    text_ = "\u00E9 \U0001F600 ";
    while (text_.size() < size) text_ += "clipboard text\n";
    text_.resize(size);
    char path[] = "/tmp/zrkeel-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return;
    close(fd);
    std::ofstream(path, std::ios::binary) << text_;
    input_ = path;
    std::vector<std::string> argv{"xclip", "-i", "-quiet", "-selection", "clipboard"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input_.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&owner_, "xclip", &actions, nullptr, args.data(), environ) != 0) owner_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 500 && owner_ > 0; ++i) {
      if (commandOutput({"xclip", "-o", "-selection", "clipboard"}) == text_) {
        ready_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~ClipboardFixture() {
    if (owner_ > 0) {
      kill(owner_, SIGTERM);
      waitpid(owner_, nullptr, 0);
    }
    if (!input_.empty()) std::remove(input_.c_str());
  }
  bool ready() const { return ready_; }
  const std::string& text() const { return text_; }

 private:
  zrkeel::testing::XvfbServer server_;
  std::string text_;
  std::string input_;
  pid_t owner_ = -1;
  bool ready_ = false;
};

const std::vector<int64_t> kSizes = {16, 64 << 10, 4 << 20};

void BM_CopyStringFromPasteboard(benchmark::State& state) {
  ClipboardFixture fixture(static_cast<std::size_t>(state.range(0)));
  if (!fixture.ready()) return state.SkipWithError("no Xvfb or xclip");
  for (auto _ : state) {
    char* text = CopyStringFromPasteboard();
    if (!text || text != fixture.text()) state.SkipWithError("wrong text");
    std::free(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CopyStringFromPasteboard)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond);

void BM_ZrkeelPasteProcess(benchmark::State& state) {
  ClipboardFixture fixture(static_cast<std::size_t>(state.range(0)));
  if (!fixture.ready()) return state.SkipWithError("no Xvfb or xclip");
  for (auto _ : state) {
    if (commandOutput({ZRKEEL_TOOL_PATH, "paste"}) != fixture.text()) state.SkipWithError("wrong text");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ZrkeelPasteProcess)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond);

void BM_XclipOutputProcess(benchmark::State& state) {
  ClipboardFixture fixture(static_cast<std::size_t>(state.range(0)));
  if (!fixture.ready()) return state.SkipWithError("no Xvfb or xclip");
  for (auto _ : state) {
    if (commandOutput({"xclip", "-o", "-selection", "clipboard"}) != fixture.text()) state.SkipWithError("wrong text");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_XclipOutputProcess)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
