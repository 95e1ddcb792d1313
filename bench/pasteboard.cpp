// Reading the clipboard: CopyStringFromPasteboard in the process and `zrkeel paste` as a
// whole process, beside `xclip -o` (the peer) as a whole process, against the same
// xclip owner on an Xvfb server of the benchmark's own; and a copy then a paste of
// 10 MiB as whole commands, `zrkeel copy` then `zrkeel paste` beside `xclip -i` then
// `xclip -o`, each paste checked to give the copied text.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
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

// The owners that copies leave behind (xclip's and the tool's detach from their
// parents) become this process's children: reaped after each run.
void reapLeftOwners() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// Runs the program with its output to /dev/null and waits for it (not for what it
// leaves behind: xclip's owner keeps the descriptors it was given).
void runQuietly(std::vector<std::string> argv, const std::string& input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ) == 0) waitpid(pid, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
}

using zrkeel::bench::commandOutput;

// A new file under /tmp holding the text, or empty when it could not be made; the caller
// removes it.
std::string temporaryFileWith(const std::string& text) {
  char path[] = "/tmp/zrkeel-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// An Xvfb server and an xclip owner of a text of the given size, for one benchmark.
class ClipboardFixture {
 public:
  explicit ClipboardFixture(std::size_t size) {
    if (!server_.running()) return;
    setenv("DISPLAY", server_.display().c_str(), 1);
    text_ = "\u00E9 \U0001F600 ";
    while (text_.size() < size) text_ += "clipboard text\n";
    text_.resize(size);
    input_ = temporaryFileWith(text_);
    if (input_.empty()) return;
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

// A text file of 10 MiB: mostly ASCII lines with an accent and an emoji (0), or words
// with accented letters and emoji all through it (1).
class TextFile {
 public:
  explicit TextFile(int kind) {
    const std::size_t size = std::size_t{10} << 20;
    if (kind == 0) {
      text_ = "\u00E9 \U0001F600 ";
      while (text_.size() < size) text_ += "clipboard text\n";
    } else {
      const char* words[] = {"clipboard", "text", "\u00E9", "\u00FCn\u00EFcode", "line", "\U0001F600", "data", "m12-345-678"};
      for (std::uint32_t x = 1; text_.size() < size;) {
        x = x * 1103515245u + 12345u;
        text_ += words[(x >> 16) % 8];
        text_ += ' ';
      }
    }
    while (text_.size() > size) text_.pop_back();
    while (!text_.empty() && (static_cast<unsigned char>(text_.back()) & 0xC0) == 0x80) text_.pop_back();
    if (!text_.empty() && static_cast<unsigned char>(text_.back()) >= 0xC0) text_.pop_back();
    path_ = temporaryFileWith(text_);
  }
  ~TextFile() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  const std::string& text() const { return text_; }
  const std::string& path() const { return path_; }

 private:
  std::string text_;
  std::string path_;
};

// One copy then one paste per iteration, as a shell user would run them.
void copyThenPaste(benchmark::State& state, const std::vector<std::string>& copy, const std::vector<std::string>& paste) {
  zrkeel::testing::XvfbServer server;
  if (!server.running()) return state.SkipWithError("no Xvfb");
  setenv("DISPLAY", server.display().c_str(), 1);
  TextFile file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    runQuietly(copy, file.path());
    if (commandOutput(paste) != file.text()) {
      state.SkipWithError("the paste did not give the copied text");
      break;
    }
    state.PauseTiming();
    reapLeftOwners();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.text().size()));
}

void BM_ZrkeelCopyThenPaste(benchmark::State& state) {
  copyThenPaste(state, {ZRKEEL_TOOL_PATH, "copy"}, {ZRKEEL_TOOL_PATH, "paste"});
}
BENCHMARK(BM_ZrkeelCopyThenPaste)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XclipCopyThenPaste(benchmark::State& state) {
  copyThenPaste(state, {"xclip", "-i", "-selection", "clipboard"}, {"xclip", "-o", "-selection", "clipboard"});
}
BENCHMARK(BM_XclipCopyThenPaste)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  reapLeftOwners();
  return 0;
}
