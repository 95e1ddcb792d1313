// Which display system the services try, from the environment alone; and what they do
// when the compositor does not answer or offers none of their protocols.
#include "platform/detail/DesktopSession.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>

#include "platform/detail/wayland/Connection.h"
#include "platform/detail/wayland/DataControlClipboard.h"
#include "platform/detail/wayland/Outputs.h"
#include "platform/detail/wayland/WaylandWindowList.h"
#include "tests/support/Compositor.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/MissingParts.h"
#include "tests/support/SharedCompositorTest.h"
#include "tests/support/Subreaper.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/XvfbServer.h"
#include "zrkeel/platform/DesktopSession.h"
#include "zrkeel/platform/appkit/NSPasteboard.h"

namespace {

using zrkeel::platform::DisplaySystem;
using zrkeel::platform::sessionChoice;
using zrkeel::testing::ScopedSession;
namespace wayland = zrkeel::platform::wayland;

const std::vector<std::string> kNoSession{"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "ZRKEEL_DESKTOP_BACKEND",
                                          "SWAYSOCK"};

std::vector<std::string> over(std::vector<std::string> settings) {
  std::vector<std::string> all = kNoSession;
  all.insert(all.end(), settings.begin(), settings.end());
  return all;
}

TEST(SessionChoice, TheEnvironmentNamesTheSystemsInOrder) {
  using Order = std::vector<DisplaySystem>;
  const DisplaySystem W = DisplaySystem::wayland, X = DisplaySystem::x11;
  struct Case {
    std::vector<std::string> settings;
    Order order;
    const char* reasonHolds;
  };
  const std::vector<Case> cases{
      {{}, {}, "none of WAYLAND_DISPLAY, WAYLAND_SOCKET and DISPLAY is set"},
      {{"DISPLAY=:5"}, {X}, "DISPLAY=:5"},
      {{"WAYLAND_DISPLAY=wayland-1"}, {W}, "WAYLAND_DISPLAY=wayland-1"},
      {{"WAYLAND_SOCKET=7", "DISPLAY=:5"}, {W, X}, "WAYLAND_SOCKET=7"},
      {{"WAYLAND_DISPLAY=wayland-1", "DISPLAY=:5"}, {W, X}, "then X11"},
      {{"WAYLAND_DISPLAY=", "DISPLAY="}, {}, "none of"},  // empty is unset
      {{"WAYLAND_DISPLAY=wayland-1", "DISPLAY=:5", "ZRKEEL_DESKTOP_BACKEND=x11"}, {X}, "forced"},
      {{"DISPLAY=:5", "ZRKEEL_DESKTOP_BACKEND=wayland"}, {W}, "forced"},
      {{"ZRKEEL_DESKTOP_BACKEND=wayland"}, {W}, "forced"},
      {{"DISPLAY=:5", "ZRKEEL_DESKTOP_BACKEND=mir"}, {X}, "ZRKEEL_DESKTOP_BACKEND=mir is neither"},
  };
  for (const Case& c : cases) {
    ScopedSession session(over(c.settings));
    auto choice = sessionChoice();
    EXPECT_EQ(choice.order, c.order) << ::testing::PrintToString(c.settings);
    EXPECT_NE(choice.reason.find(c.reasonHolds), std::string::npos) << choice.reason;
  }
}

// A socket that takes connections and never says a word.
class SilentCompositor {
 public:
  SilentCompositor() {
    path_ = folder_.file("wayland-silent");
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 64) == 0;
  }
  ~SilentCompositor() { close(fd_); }
  bool listening() const { return bound_; }
  const std::string& path() const { return path_; }

 private:
  zrkeel::testing::TemporaryDirectory folder_;
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

template <typename Work>
std::chrono::milliseconds timed(Work work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(SilentCompositorSocket, EveryServiceGivesUpWithinItsBound) {
  SilentCompositor silent;
  ASSERT_TRUE(silent.listening());
  // The copy's owner program is adopted here, to be seen ending.
  zrkeel::testing::becomeSubreaper();
  // sway's IPC socket is silent too.
  ScopedSession session(over({"WAYLAND_DISPLAY=" + silent.path(), "SWAYSOCK=" + silent.path()}));
  // What a loaded machine (and a sanitizer) may add to a bound before the thread that
  // waited runs again.
  const std::chrono::milliseconds slack(1500);
  // Each waits for its own answers, bounded as the code bounds it; they run side by
  // side to keep the test short.
  struct Wait {
    const char* service;
    std::chrono::milliseconds bound;
    std::future<std::chrono::milliseconds> took;
  };
  std::vector<Wait> waits;
  auto start = [&waits](const char* service, std::chrono::milliseconds bound, auto work) {
    waits.push_back({service, bound, std::async(std::launch::async, [work] { return timed(work); })});
  };
  // Connecting and listing the globals share one deadline.
  start("outputs", wayland::kAnswerTimeout, [] { EXPECT_EQ(wayland::listOutputs(), std::nullopt); });
  start("screens", wayland::kAnswerTimeout, [] { EXPECT_TRUE(zrkeel::platform::sessionScreens().empty()); });
  // The listing asks sway, then the compositor: two answers it waits for.
  start("windows", 2 * wayland::kAnswerTimeout, [] { EXPECT_FALSE(wayland::waylandWindows().has_value()); });
  // A read, and the store that reads, have one deadline in all.
  start("read", wayland::kClipboardReadTimeout,
        [] { EXPECT_EQ(wayland::readClipboardText().reach, wayland::ClipboardReach::noCompositor); });
  start("store", wayland::kClipboardReadTimeout, [] { EXPECT_EQ(zrkeel::platform::sessionClipboardStore(), nullptr); });
  // The owner program starts, waits for the globals until its deadline and says the
  // compositor did not answer (the copy would give up waiting for it later still).
  start("copy", zrkeel::platform::kOwnerStartAllowance + wayland::kAnswerTimeout,
        [] { EXPECT_EQ(wayland::publishClipboardText("x"), wayland::ClipboardReach::noCompositor); });
  for (Wait& wait : waits) EXPECT_LT(wait.took.get(), wait.bound + slack) << wait.service;
  // The owner program ended once it had said so.
  auto running = [] {
    std::size_t count = 0;
    for (pid_t pid : zrkeel::testing::adoptedChildren()) count += zrkeel::testing::processEnded(pid) ? 0 : 1;
    return count;
  };
  EXPECT_TRUE(zrkeel::testing::waitUntil([&running] { return running() == 0; }, slack)) << running() << " still run";
  zrkeel::testing::endAdoptedChildren(std::chrono::seconds(1));
}

// weston offers neither data control nor a window list: with an X display the services
// go on to X11 (here an Xvfb of the test's own: weston's XWayland drops its clipboard),
// without one the clipboard stays in the process and the list is empty.
class WestonTest : public zrkeel::testing::SharedCompositorTest<WestonTest> {
 public:
  static zrkeel::testing::CompositorOptions compositorOptions() {
    zrkeel::testing::CompositorOptions options;
    options.kind = zrkeel::testing::CompositorKind::weston;
    return options;
  }
  static void SetUpTestSuite() {
    SharedCompositorTest::SetUpTestSuite();
    xvfb() = std::make_unique<zrkeel::testing::XvfbServer>();
  }
  static void TearDownTestSuite() {
    xvfb().reset();
    SharedCompositorTest::TearDownTestSuite();
  }

 protected:
  static std::unique_ptr<zrkeel::testing::XvfbServer>& xvfb() {
    static std::unique_ptr<zrkeel::testing::XvfbServer> server;
    return server;
  }
};

TEST_F(WestonTest, ServicesWithoutTheirProtocolGoOnToX11) {
  if (!xvfb()->running()) return zrkeel::testing::skipForMissing("Xvfb", xvfb()->error());
  ScopedSession display({"DISPLAY=" + xvfb()->display()});
  EXPECT_EQ(wayland::readClipboardText().reach, wayland::ClipboardReach::noProtocol);
  EXPECT_FALSE(wayland::waylandWindows().has_value());
  auto outputs = wayland::listOutputs();
  ASSERT_TRUE(outputs);
  EXPECT_EQ(outputs->size(), 1u);

  auto services = DesktopSession::services();
  ASSERT_EQ(services.size(), 3u);
  EXPECT_EQ(services[0].backend, "x11");
  EXPECT_NE(services[0].reason.find("no data-control protocol"), std::string::npos) << services[0].reason;
  EXPECT_NE(services[0].reason.find("only while an X window has focus"), std::string::npos) << services[0].reason;
  EXPECT_EQ(services[1].backend, "x11");
  EXPECT_NE(services[1].reason.find("native Wayland windows are not listed"), std::string::npos);
  EXPECT_EQ(services[2].backend, "wayland");

  // The pasteboard is the X display's CLIPBOARD.
  auto pasteboard = std::make_shared<NSPasteboard>();
  pasteboard->declareTypes({NSStringPboardType}, nullptr);
  ASSERT_TRUE(pasteboard->setString("through X11", NSStringPboardType));
  EXPECT_EQ(pasteboard->stringForType(NSStringPboardType), "through X11");
  auto xclip = zrkeel::testing::runPeer({"xclip", "-o", "-selection", "clipboard"}, {}, {}, std::chrono::seconds(10));
  EXPECT_EQ(xclip.out, "through X11");
}

TEST_F(WestonTest, WithoutAnXDisplayThePasteboardStaysInTheProcess) {
  ScopedSession noX({"DISPLAY"});
  EXPECT_EQ(zrkeel::platform::sessionClipboardStore(), nullptr);
  auto services = DesktopSession::services();
  ASSERT_EQ(services.size(), 3u);
  EXPECT_EQ(services[0].backend, "in-process");
  EXPECT_EQ(services[1].backend, "none");
  auto pasteboard = std::make_shared<NSPasteboard>();
  pasteboard->declareTypes({NSStringPboardType}, nullptr);
  ASSERT_TRUE(pasteboard->setString("kept here", NSStringPboardType));
  EXPECT_EQ(pasteboard->stringForType(NSStringPboardType), "kept here");
}

TEST_F(WestonTest, ForcedToWaylandTheServicesDoNotFallBack) {
  ScopedSession forced({"ZRKEEL_DESKTOP_BACKEND=wayland"});
  EXPECT_EQ(zrkeel::platform::sessionClipboardStore(), nullptr);
  EXPECT_EQ(CGWindowListBackend::sessionBackend()->copyWindowList()->count(), 0u);
  EXPECT_EQ(lastDisplayServiceStatus(DisplayService::windowList).outcome, DisplayServiceOutcome::unreachable);
  EXPECT_EQ(zrkeel::platform::sessionScreens().size(), 1u);
}

}  // namespace
