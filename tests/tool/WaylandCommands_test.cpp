// copy, paste, windows, scale and session in a Wayland session of the test's own (a
// headless sway), with wl-copy, wl-paste and swaymsg as the peers.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/SharedCompositorTest.h"
#include "tests/support/Subreaper.h"
#include "tests/support/ToolRunner.h"

namespace {

using nlohmann::json;
using zrkeel::testing::CompositorKind;
using zrkeel::testing::CompositorOptions;
using zrkeel::testing::runPeer;
using zrkeel::testing::ToolResult;

// The tool, bounded in time like a peer.
ToolResult tool(const std::vector<std::string>& arguments, const std::string& input = {},
                const std::vector<std::string>& environment = {}) {
  // The path of the tool comes first as argv[0], followed by the caller's arguments.
  std::vector<std::string> argv{zrkeel::testing::toolPath()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runPeer(argv, environment, input, std::chrono::seconds(30));
}

// In UTF-8 a line is 48 bytes, with characters of one, two and four bytes. The loop stops at the
// first size not below 10000000, which is 208334 lines or 10000032 bytes. That is far more than a
// pipe holds at once, so the text has to pass in many pieces.
std::string largeText() {
  std::string text;
  while (text.size() < 10 * 1000 * 1000) text += "0123456789 \u00E9\u00E8 \U0001F600 abcdefghijklmnopqrstuvwxyz\n";
  return text;
}

// The class passes itself to its base as the template argument, which lets the base reach the
// static compositorOptions() without an object.
class WaylandCommandsTest : public zrkeel::testing::SharedCompositorTest<WaylandCommandsTest> {
 public:
  static CompositorOptions compositorOptions() { return {CompositorKind::sway}; }
};

TEST_F(WaylandCommandsTest, CopyAndPasteAgreeWithWlCopyAndWlPasteBothWays) {
  // The three texts cover characters outside the 16-bit range, an empty text, which is still a
  // text, and one too large for a single transfer.
  for (const std::string& text : {std::string("caf\u00E9 \U0001F600 \U00020BB7"), std::string(), largeText()}) {
    ToolResult copied = tool({"copy"}, text);
    ASSERT_EQ(copied.status, 0) << copied.err;
    // The tool has exited; its text stays.
    ToolResult pasted = runPeer({"wl-paste", "--no-newline"}, {}, {}, std::chrono::seconds(10));
    EXPECT_EQ(pasted.out.size(), text.size());
    // The texts are compared inside EXPECT_TRUE so that a mismatch does not print ten megabytes.
    // The size check before it gives the useful number.
    EXPECT_TRUE(pasted.out == text);

    // Now the other direction: wl-copy owns the selection and the tool reads it.
    ASSERT_EQ(runPeer({"wl-copy"}, {}, text, std::chrono::seconds(10)).status, 0);
    ToolResult ours = tool({"paste"});
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out.size(), text.size());
    EXPECT_TRUE(ours.out == text);
  }
  // The last wl-copy removes its buffer in /tmp only when the selection is taken.
  runPeer({"wl-copy", "--clear"}, {}, {}, std::chrono::seconds(10));
  // This comes after the clear, so that the last wl-copy has the chance to end by itself and
  // remove its buffer.
  zrkeel::testing::endAdoptedChildren(std::chrono::seconds(2));
}

TEST_F(WaylandCommandsTest, PasteOfAClearedClipboardFailsWithOneLine) {
  // A cleared selection differs from an empty text: pasting an empty text succeeds with no output,
  // while here there is no text at all and the status is 1.
  ASSERT_EQ(runPeer({"wl-copy", "--clear"}, {}, {}, std::chrono::seconds(10)).status, 0);
  ToolResult pasted = tool({"paste"});
  EXPECT_EQ(pasted.status, 1);
  EXPECT_EQ(pasted.err, "zrkeel paste: the pasteboard holds no text\n");
}

TEST_F(WaylandCommandsTest, WindowsListsWhatSwaymsgShows) {
  // The sleep keeps the terminal window open for much longer than the waits below.
  pid_t foot = compositor().startClient({"foot", "--title=listed by zrkeel", "sleep", "600"});
  // The window appears some time after the process starts, so the compositor's own tree is polled
  // until it shows the pid. Listing at once could find nothing.
  ASSERT_TRUE(zrkeel::testing::waitUntil(
      [&] {
        auto tree = compositor().swaymsg({"-t", "get_tree"});
        return tree && tree->find("\"pid\": " + std::to_string(foot)) != std::string::npos;
      },
      std::chrono::seconds(20)));
  ToolResult listed = tool({"windows", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  json windows = json::parse(listed.out);
  // Exactly one window is expected, so no other test may leave a client running in this shared
  // compositor.
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]["pid"], foot);
  EXPECT_EQ(windows[0]["windowName"], "listed by zrkeel");
  EXPECT_EQ(windows[0]["isOnscreen"], true);
  ToolResult mine = tool({"windows", "--pid", std::to_string(foot)});
  EXPECT_NE(mine.out.find("listed by zrkeel"), std::string::npos) << mine.out;
  compositor().stopClient(foot);
}

TEST_F(WaylandCommandsTest, ScaleShowsTheOutputsAsSwaymsgSetsThem) {
  ASSERT_TRUE(compositor().swaymsg({"output", "HEADLESS-1", "resolution", "1920x1080", "scale", "1.5"}));
  ToolResult scale = tool({"scale"});
  ASSERT_EQ(scale.status, 0) << scale.err;
  // The frame is in scaled units: 1920 / 1.5 = 1280 and 1080 / 1.5 = 720.
  EXPECT_EQ(scale.out, "screen 1: 0,0,1280,720 scale 1.5\nhighest scale factor: 1.5\n");
  // The compositor is shared with the other tests, so the scale goes back to 1.
  ASSERT_TRUE(compositor().swaymsg({"output", "HEADLESS-1", "scale", "1"}));
}

TEST_F(WaylandCommandsTest, SessionNamesTheProtocolOfEachService) {
  ToolResult session = tool({"session"});
  ASSERT_EQ(session.status, 0) << session.err;
  std::istringstream lines(session.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // This has to stop the test on a wrong count, because the lines below are read by index.
  ASSERT_EQ(got.size(), 4u) << session.out;
  EXPECT_EQ(got[0], "session: wayland: WAYLAND_DISPLAY=" + compositor().socketName());
  EXPECT_EQ(got[1], "clipboard: wayland: zwlr_data_control_manager_v1 v2");
  EXPECT_EQ(got[2], "windows: wayland: sway IPC (SWAYSOCK=" + compositor().swaySocket() + ")");
  EXPECT_EQ(got[3], "screens: wayland: 1 wl_output with zxdg_output_manager_v1 v3");

  // The variable overrides the choice of backend even though the Wayland session is still running.
  ToolResult forced = tool({"session"}, {}, {"ZRKEEL_DESKTOP_BACKEND=x11"});
  EXPECT_NE(forced.out.find("session: x11: forced by ZRKEEL_DESKTOP_BACKEND=x11\n"), std::string::npos) << forced.out;
  EXPECT_NE(forced.out.find("clipboard: in-process: "), std::string::npos) << forced.out;
}

// A compositor hands its clients a connected socket in WAYLAND_SOCKET.
TEST_F(WaylandCommandsTest, AHandedSocketServesTheScreensAndTheWindows) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts zeroed and at most its size less one is copied, so the path stays
  // terminated.
  std::strncpy(address.sun_path, compositor().socketPath().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  zrkeel::testing::TemporaryDirectory folder;
  zrkeel::testing::ChildSetup setup;
  setup.output.path = folder.file("out");
  // The connected socket becomes descriptor 3 in the child, the number that WAYLAND_SOCKET names
  // below.
  setup.moreFds = {{fd, 3}};
  // A bare name stands for a variable the child runs without. With WAYLAND_DISPLAY and SWAYSOCK
  // gone, the handed socket is the only way to the compositor.
  setup.environment = {"WAYLAND_DISPLAY", "SWAYSOCK", "WAYLAND_SOCKET=3"};
  pid_t pid = zrkeel::testing::startChild({zrkeel::testing::toolPath(), "session"}, setup);
  close(fd);
  ASSERT_GT(pid, 0);
  auto status = zrkeel::testing::waitForChild(pid, std::chrono::seconds(30));
  ASSERT_TRUE(status);
  // The output is read only after the child has ended, so it is complete.
  std::ifstream in(setup.output.path);
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(out.find("session: wayland: WAYLAND_SOCKET=3\n"), std::string::npos) << out;
  // Without SWAYSOCK the windows come from the toplevel protocol on the socket instead of sway's
  // IPC.
  EXPECT_NE(out.find("windows: wayland: zwlr_foreign_toplevel_manager_v1 v3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("screens: wayland: 1 wl_output"), std::string::npos) << out;
  EXPECT_NE(out.find("copying needs WAYLAND_DISPLAY"), std::string::npos) << out;
}

}  // namespace
