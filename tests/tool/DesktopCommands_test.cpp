// copy, paste, users and scale, run as a shell user runs them, against an X server of
// the test's own with xclip as the other client.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/HostileDisplay.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/XclipPeer.h"
#include "tests/support/SharedXvfbTest.h"

namespace {

using zrkeel::testing::runTool;
using zrkeel::testing::xclipOutput;

// Passes itself to the base as template argument, which lets the base reach the static
// serverOptions(); that function has to stay public.
class DesktopCommandsTest : public zrkeel::testing::SharedXvfbTest<DesktopCommandsTest> {
 public:
  static zrkeel::testing::XvfbOptions serverOptions() {
    // Two X screens of different size; the numbers expected from scale below are worked out from
    // them.
    return {{"-screen", "0", "1280x1024x24", "-screen", "1", "800x600x24"}, false};
  }
};

// An X selection lasts only while some client serves it. runTool returns after the tool has ended,
// so xclip gets the text only if something goes on serving it. The text mixes characters of one,
// two and four bytes in UTF-8.
TEST_F(DesktopCommandsTest, CopiedTextStaysOnTheClipboardAfterTheToolExits) {
  const std::string text = "caf\u00E9 \U0001F600";
  auto run = runTool({"copy", text});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(xclipOutput(), text);
}

TEST_F(DesktopCommandsTest, TextAfterTwoDashesIsCopiedEvenWhenItLooksLikeAnOption) {
  auto run = runTool({"copy", "--", "--help"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(xclipOutput(), "--help");
}

TEST_F(DesktopCommandsTest, CopyReadsStandardInputWithoutAText) {
  zrkeel::testing::TemporaryDirectory dir;
  std::string text = "first line\nsecond line\n";
  std::ofstream(dir.file("in")) << text;
  // Goes through a shell command line for the sake of the redirection. The final line break has to
  // reach the clipboard too.
  auto run = zrkeel::testing::runToolCommandLine("copy < '" + dir.file("in") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(xclipOutput(), text);
}

TEST_F(DesktopCommandsTest, PastePrintsTheTextAsItIs) {
  zrkeel::testing::XclipOwner owner("from xclip, \u00E0 la carte\n");
  // The owner has to be serving before paste asks, and it lives to the end of the test. Its text
  // ends in a line break, so a paste that added or dropped one would show.
  ASSERT_TRUE(owner.serving());
  auto run = runTool({"paste"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "from xclip, \u00E0 la carte\n");
}

// The server is shared, so text from an earlier test may still be on the clipboard. The owner in
// the inner block takes it over and is gone at the closing brace, before paste runs.
TEST_F(DesktopCommandsTest, PasteOfAnEmptyClipboardFailsWithOneLine) {
  { zrkeel::testing::XclipOwner gone("gone"); }
  auto run = runTool({"paste"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zrkeel paste: the pasteboard holds no text\n");
}

// Without a display, with one that cannot be reached and with one that never answers,
// copy and paste each say why in one line and fail, within the bound.
TEST(DesktopCommands, CopyAndPasteSayWhyTheDisplayFailed) {
  zrkeel::testing::HostileDisplay silent(zrkeel::testing::HostileBehaviour::silent);
  ASSERT_TRUE(silent.listening());
  // Gives a display number from 4000 to 4999: process 12345 gets :4345. Test processes running
  // side by side seldom share one.
  const std::string dead = ":" + std::to_string(4000 + getpid() % 1000);
  const struct {
    std::string display;
    std::string said;  // after the command's name; empty: the in-process clipboard's line
  } cases[] = {
      {"", ""},
      {dead, "cannot connect to the X display " + dead + " ("},
      {silent.display(), "cannot connect to the X display " + silent.display() + " (no answer within 2 s)"},
  };
  for (const auto& c : cases) {
    // The first list spells out its type, from which the element type of the whole list is
    // deduced; {"paste"} alone has none.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"copy", "text"}, {"paste"}}) {
      auto start = std::chrono::steady_clock::now();
      auto run = runTool(args, {"DISPLAY=" + c.display, "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "ZRKEEL_DESKTOP_BACKEND"});
      // The silent display is given up after 2 s according to its message; the rest of the 6 s is
      // room for starting and ending the process.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6)) << args[0];
      EXPECT_EQ(run.status, 1) << args[0] << " " << c.display;
      EXPECT_EQ(run.out, "");
      // With no text in the case, the expected line depends on the command: copy has nothing to
      // copy to, paste nothing to paste from.
      const std::string said =
          !c.said.empty() ? c.said : args[0] == "copy" ? "no clipboard to copy to: " : "no clipboard to paste from: ";
      // rfind from position 0 can match only at the start, so this tests a prefix; the system's
      // own reason may follow it.
      EXPECT_EQ(run.err.rfind("zrkeel " + args[0] + ": " + said, 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
}

TEST_F(DesktopCommandsTest, ScalePrintsEveryScreenAndTheHighestFactor) {
  auto run = runTool({"scale"}, {"GDK_SCALE=2"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Factor 2 halves 1280x1024 to 640x512 and 800x600 to 400x300. The second screen's y is 512 -
  // 300 = 212, which lines up the top edges when y counts upwards.
  EXPECT_EQ(run.out,
            "screen 1: 0,0,640,512 scale 2\n"
            "screen 2: 0,212,400,300 scale 2\n"
            "highest scale factor: 2\n");
  EXPECT_EQ(runTool({"scale"}, {"DISPLAY="}).out, "highest scale factor: 1\n");
}

TEST(DesktopCommands, UsersCountsDistinctNames) {
  zrkeel::testing::TemporaryDirectory dir;
  // Stands in for the system's who by coming first in PATH. It prints three sessions, two of them
  // ann's, so the count has to be 2 and not 3. The file needs its execute bit, or the search would
  // pass over it.
  std::ofstream(dir.file("who")) << "#!/bin/sh\nprintf 'ann pts/0\\nben pts/1\\nann pts/2\\n'\n";
  chmod(dir.file("who").c_str(), 0755);
  const char* path = std::getenv("PATH");
  auto run = runTool({"users"}, {"PATH=" + dir.path() + ":" + (path ? path : "/usr/bin:/bin")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "2\n");
}

TEST(DesktopCommands, BadArgumentsGiveOneLineAndFail) {
  const std::vector<std::vector<std::string>> bad = {
      {"copy", "a", "b"}, {"copy", "--text", "a"}, {"paste", "x"}, {"users", "--all"}, {"scale", "2"},
      {"copy", "\xff\xfe"},
  };
  for (const auto& args : bad) {
    auto run = runTool(args);
    // Joins both streams, so the one line allowed is counted over the two together.
    std::string output = run.out + run.err;
    EXPECT_NE(run.status, 0) << args[0];
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(output.rfind("zrkeel " + args[0] + ": ", 0), 0u) << output;
  }
  auto noDisplay = runTool({"copy", "text"}, {"DISPLAY=", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "ZRKEEL_DESKTOP_BACKEND"});
  EXPECT_EQ(noDisplay.status, 1);
  EXPECT_EQ(noDisplay.err,
            "zrkeel copy: no clipboard to copy to: the text stays inside each process, since none of "
            "WAYLAND_DISPLAY, WAYLAND_SOCKET and DISPLAY is set\n");
}

}  // namespace
