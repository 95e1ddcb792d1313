// The README's examples, read from the README when the test runs and run as a newcomer
// pastes them: every command line of its ```sh blocks in order, in one private home,
// the tool put on PATH by the README's own line and the sample pictures made by the
// tool, on an X server with a window manager of the test's own; and its C program,
// compiled against this build's library and run on X11 and in a Wayland session.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Compositor.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/MissingParts.h"
#include "tests/support/ReadmeExamples.h"
#include "tests/support/Subreaper.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/XTestClient.h"
#include "tests/support/XclipPeer.h"

namespace {

using namespace zrkeel::testing;
using namespace std::chrono_literals;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A shell as a newcomer has it: a clone whose build-release/bin holds the tool under
// test, a home and runtime folder of its own, no session bus (so no EDS) and no
// compositor, the X display given. Each command line runs in a fresh /bin/sh started
// in the folder and with the PATH that the lines that change them (cd, export) left.
class PastedShell {
 public:
  explicit PastedShell(const std::string& display) : display_(display) {
    const std::string clone = root_.file("clone"), bin = clone + "/build-release/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(toolPath(), bin + "/zrkeel");
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(root_.file("run"));
    ::chmod(root_.file("run").c_str(), 0700);
    folder_ = clone;
    path_ = "/usr/local/bin:/usr/bin:/bin";
  }

  std::string home() const { return root_.file("home"); }
  const std::string& folder() const { return folder_; }

  ToolResult run(const std::string& command, std::chrono::seconds timeout = 60s) {
    return collect(start(command, false), timeout);
  }

  // A line that changes the shell's folder or PATH: the later lines run where it left.
  ToolResult settle(const std::string& command) {
    const std::string marker = "@@ state of the shell";
    ToolResult r = run(command + "\nstatus=$?\n[ $status -eq 0 ] || exit $status\nprintf '\\n%s\\n%s\\n%s\\n' '" +
                       marker + "' \"$PWD\" \"$PATH\"");
    const auto at = r.out.rfind("\n" + marker + "\n");
    if (r.status != 0 || at == std::string::npos) return r;
    std::istringstream state(r.out.substr(at + marker.size() + 2));
    std::getline(state, folder_);
    std::getline(state, path_);
    r.out.resize(at);
    return r;
  }

  // A line that runs until interrupted: once it has said something (it is watching),
  // it gets SIGINT, as a user's ^C.
  ToolResult interrupt(const std::string& command) {
    Started started = start(command, true);
    if (started.pid <= 0) return {-1, "", "cannot start /bin/sh"};
    zrkeel::testing::waitUntil(
        [&] { return std::filesystem::file_size(started.out) + std::filesystem::file_size(started.err) > 0; }, 10000ms);
    ::kill(started.pid, SIGINT);
    return collect(started, 10s);
  }

 private:
  struct Started {
    pid_t pid;
    std::string out, err;
  };

  std::vector<std::string> environment() const {
    std::vector<std::string> settings{
        "HOME=" + home(),
        "PATH=" + path_,
        "LANG=C.UTF-8",
        "XDG_CONFIG_HOME=" + home() + "/.config",
        "XDG_DATA_HOME=" + home() + "/.local/share",
        "XDG_CACHE_HOME=" + home() + "/.cache",
        "XDG_STATE_HOME=" + home() + "/.local/state",
        "XDG_RUNTIME_DIR=" + root_.file("run"),
    };
    if (!display_.empty()) settings.push_back("DISPLAY=" + display_);
    // What the sanitized builds need to run the tool.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "G_SLICE", "TMPDIR"}) {
      if (const char* value = std::getenv(name)) settings.push_back(std::string(name) + "=" + value);
    }
    return settings;
  }

  Started start(const std::string& command, bool replaceShell) {
    ++runs_;
    Started started{-1, root_.file("out." + std::to_string(runs_)), root_.file("err." + std::to_string(runs_))};
    std::vector<std::string> argv{"/usr/bin/env", "-i"};
    for (const auto& setting : environment()) argv.push_back(setting);
    // The folder travels as $0, so it needs no quoting.
    argv.insert(argv.end(), {"/bin/sh", "-c", "cd \"$0\" || exit 125\n" + std::string(replaceShell ? "exec " : "") +
                                                  command, folder_});
    ChildSetup setup;
    setup.output.path = started.out;
    setup.error.path = started.err;
    started.pid = startChild(argv, setup);
    return started;
  }

  static ToolResult collect(const Started& started, std::chrono::seconds timeout) {
    if (started.pid <= 0) return {-1, "", "cannot start /bin/sh"};
    ToolResult r;
    const std::optional<int> status = waitForChild(started.pid, timeout);
    r.out = slurp(started.out);
    r.err = slurp(started.err);
    if (!status) r.err += "(did not finish in time)";
    r.status = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return r;
  }

  TemporaryDirectory root_;
  std::string display_, folder_, path_;
  int runs_ = 0;
};

bool changesTheShell(const std::string& command) {
  static const std::regex cdOrExport(R"((^|[;&|]\s*)(cd|export)\s)");
  return std::regex_search(command, cdOrExport);
}

// The tool's subcommand in a zrkeel line.
std::string subcommandOf(const std::string& command) {
  std::istringstream words(command.substr(command.find("zrkeel")));
  std::string tool, subcommand;
  words >> tool >> subcommand;
  return subcommand;
}

bool needsADisplay(const std::string& command) {
  const std::string subcommand = subcommandOf(command);
  return subcommand == "windows" || subcommand == "copy" || subcommand == "paste";
}

// The PNG files a line names with -o or --output=, relative to the shell's folder.
std::vector<std::string> outputsOf(const std::string& command, const std::string& folder) {
  std::vector<std::string> outputs;
  std::istringstream words(command.substr(0, command.find(" #")));
  for (std::string word, previous; words >> word; previous = word) {
    std::string named = previous == "-o" ? word : word.rfind("--output=", 0) == 0 ? word.substr(9) : "";
    if (!named.empty()) outputs.push_back(named[0] == '/' ? named : folder + "/" + named);
  }
  return outputs;
}

// A comment that says what the line prints ("# initials: AS", "# lockable: no") is
// checked against the line of the output with that name, when the output has one.
std::optional<std::string> claimNotMet(const std::string& comment, const std::string& out) {
  static const std::regex claim(R"(^([a-z]+): ([^,(]*[^,( ]))");
  std::smatch m;
  if (!std::regex_search(comment, m, claim)) return std::nullopt;
  const std::string key = m[1].str() + ": ";
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key, 0) == 0 && line.find(m[2].str()) == std::string::npos) {
      return "the README says '" + m[0].str() + "', the tool printed '" + line + "'";
    }
  }
  return std::nullopt;
}

std::string described(const ReadmeCommand& c) { return "README line " + std::to_string(c.line) + ": " + c.text; }

TEST(ReadmeExamples, RunAsPasted) {
  if (toolPath().empty()) {
    return skipForMissing("ZRKEEL_TOOL", "the test runner sets it to the path of the zrkeel tool");
  }
  // Every build puts the tool where the README's PATH line looks for it.
  EXPECT_EQ(std::filesystem::path(toolPath()).parent_path().filename(), "bin") << toolPath();
  const auto examples = readReadmeExamples(ZRKEEL_README_PATH);
  ASSERT_TRUE(examples) << "cannot read " << ZRKEEL_README_PATH;
  ASSERT_GT(examples->shell.size(), 20u);

  becomeSubreaper();  // the clipboard's owner outlives `zrkeel copy`
  std::optional<XTestDesktop> desktop;
  desktop.emplace(true);
  std::optional<xcb_window_t> window;  // one window, for the lines that pick one
  if (desktop->ready()) {
    window = desktop->client().create(TestWindow{});
    desktop->waitUntilManaged({*window});
  }
  PastedShell shell(desktop->ready() ? desktop->display() : "");

  int ran = 0;
  std::vector<std::string> notRun;
  for (const ReadmeCommand& c : examples->shell) {
    if (changesTheShell(c.text)) {
      ToolResult r = shell.settle(c.text);
      EXPECT_EQ(r.status, 0) << described(c) << "\n" << r.err;
      ++ran;
      continue;
    }
    if (programOf(c.text) != "zrkeel") {
      notRun.push_back(described(c) + " (not a zrkeel command)");
      continue;
    }
    if (needsADisplay(c.text) && !desktop->ready()) {
      notRun.push_back(described(c) + " (needs an X server: " + desktop->error() + ")");
      continue;
    }
    const bool untilInterrupted = c.comment.find("until interrupted") != std::string::npos;
    ToolResult r = untilInterrupted ? shell.interrupt(c.text) : shell.run(c.text);
    ++ran;
    EXPECT_EQ(r.status, 0) << described(c) << "\n" << r.err;
    if (r.status != 0) continue;
    for (const std::string& output : outputsOf(c.text, shell.folder())) {
      EXPECT_NE(NSImage::initWithContentsOfFile(output), nullptr) << described(c) << ": no PNG at " << output;
    }
    if (auto wrong = claimNotMet(c.comment, r.out)) ADD_FAILURE() << described(c) << ": " << *wrong;
  }
  // A copy's text stays after the tool has exited, for other programs too.
  if (desktop->ready()) {
    EXPECT_TRUE(xclipOutput().has_value());
  }

  desktop.reset();
  endAdoptedChildren(2000ms);
  std::cout << "README lines run: " << ran << "\n";
  for (const auto& line : notRun) std::cout << "not run: " << line << "\n";
  EXPECT_GT(ran, 40);
  if (std::any_of(notRun.begin(), notRun.end(), [](const std::string& l) { return l.find("needs an X") != l.npos; })) {
    return skipForMissing("Xvfb", "the README's display lines did not run: " + std::to_string(notRun.size()) +
                                      " lines not run");
  }
}

// The README's C program, compiled as it stands against this build's library, with the
// reason when it does not compile.
struct BuiltProgram {
  std::string path;
  std::string error;
};

BuiltProgram buildReadmeProgram(const TemporaryDirectory& dir) {
  const auto examples = readReadmeExamples(ZRKEEL_README_PATH);
  if (!examples) return {"", std::string("cannot read ") + ZRKEEL_README_PATH};
  if (examples->programs.size() != 1) return {"", "the README has not one whole C program but " +
                                                      std::to_string(examples->programs.size())};
  std::ofstream(dir.file("paste.c")) << examples->programs[0];
  ToolResult glib = runProgram("pkg-config", {"--cflags", "--libs", "glib-2.0"});
  if (glib.status != 0) return {"", "pkg-config glib-2.0: " + glib.err};
  std::vector<std::string> compile{ZRKEEL_C_COMPILER, "-std=c99", "-Wall", "-Werror", "-o", dir.file("paste"),
                                   dir.file("paste.c")};
  for (const char* folder : {ZRKEEL_SOURCE_INCLUDE_DIR, ZRKEEL_BUILD_INCLUDE_DIR}) compile.push_back(std::string("-I") + folder);
  std::istringstream sanitizers(ZRKEEL_C_SANITIZE_FLAGS);
  for (std::string flag; sanitizers >> flag;) compile.push_back(flag);
  const std::filesystem::path library(ZRKEEL_LIBRARY);
  compile.insert(compile.end(), {library.string(), "-Wl,-rpath," + library.parent_path().string()});
  std::istringstream flags(glib.out);
  for (std::string flag; flags >> flag;) compile.push_back(flag);
  ToolResult built = runProgram(compile);
  if (built.status != 0) return {"", "it does not compile: " + built.err};
  return {dir.file("paste"), ""};
}

// Run as a plain program on an X server of the test's own: it prints what it copied,
// which stays on the clipboard for xclip after it has exited.
TEST(ReadmeExamples, CProgramRunsOnX11) {
  TemporaryDirectory dir;
  const BuiltProgram program = buildReadmeProgram(dir);
  ASSERT_TRUE(program.error.empty()) << program.error;
  becomeSubreaper();
  std::optional<XTestDesktop> desktop;
  desktop.emplace(false);
  if (!desktop->ready()) return skipForMissing("Xvfb", desktop->error());
  ToolResult ran = runPeer({program.path}, {"DISPLAY=" + desktop->display(), "WAYLAND_DISPLAY"}, {}, 30s);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "caf\u00E9\n");
  EXPECT_EQ(xclipOutput(), "caf\u00E9");
  desktop.reset();
  endAdoptedChildren(2000ms);
}

// The same in a Wayland session (a headless sway), judged by wl-paste.
TEST(ReadmeExamples, CProgramRunsUnderWayland) {
  TemporaryDirectory dir;
  const BuiltProgram program = buildReadmeProgram(dir);
  ASSERT_TRUE(program.error.empty()) << program.error;
  Compositor sway(CompositorOptions{CompositorKind::sway});
  if (!sway.running()) return skipForMissing(sway.name(), sway.error());
  ScopedSession session(sway.environment());
  ToolResult ran = runPeer({program.path}, {"DISPLAY"}, {}, 30s);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "caf\u00E9\n");
  EXPECT_EQ(runPeer({"wl-paste", "--no-newline"}, {}, {}, 10s).out, "caf\u00E9");
}

}  // namespace
