// KWin's window list through plasma window management, against a headless KWin of
// the test's own with two weston-terminal windows.
#include "platform/detail/wayland/PlasmaWindowList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "platform/detail/wayland/WaylandWindowList.h"
#include "tests/support/SharedCompositorTest.h"
#include "tests/support/Subreaper.h"

namespace {

using namespace zrkeel::platform::wayland;
using zrkeel::testing::CompositorKind;
using zrkeel::testing::CompositorOptions;
using zrkeel::testing::waitUntil;

std::optional<std::vector<WindowRecord>> listPlasmaWindows() {
  auto deadline = answerDeadline();
  auto connection = Connection::open(deadline);
  if (!connection) return std::nullopt;
  auto registry = Registry::list(*connection, deadline);
  if (!registry) return std::nullopt;
  return plasmaWindows(*connection, *registry, deadline);
}

class PlasmaWindowListTest : public zrkeel::testing::SharedCompositorTest<PlasmaWindowListTest> {
 public:
  static CompositorOptions compositorOptions() {
    CompositorOptions options;
    options.kind = CompositorKind::kwin;
    options.outputs = 2;
    return options;
  }

  static void SetUpTestSuite() {
    SharedCompositorTest::SetUpTestSuite();
    if (!compositor().running()) return;
    // A shell that waits keeps each terminal open and its title as it is.
    std::string shell = compositor().runtimeDir() + "/wait.sh";
    std::ofstream(shell) << "#!/bin/sh\nexec sleep 600\n";
    std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
    zrkeel::testing::ScopedSession session(compositor().environment());
    for (pid_t* terminal : {&first(), &second()}) {
      std::size_t before = listPlasmaWindows().value_or(std::vector<WindowRecord>{}).size();
      *terminal = compositor().startClient({"weston-terminal", "--shell=" + shell});
      waitUntil([before] { return listPlasmaWindows().value_or(std::vector<WindowRecord>{}).size() > before; },
                std::chrono::seconds(20));
    }
  }

 protected:
  static pid_t& first() { static pid_t pid = -1; return pid; }
  static pid_t& second() { static pid_t pid = -1; return pid; }

  static const WindowRecord* byPid(const std::vector<WindowRecord>& windows, pid_t pid) {
    auto found = std::find_if(windows.begin(), windows.end(), [pid](const WindowRecord& w) { return w.pid == pid; });
    return found == windows.end() ? nullptr : &*found;
  }
};

TEST_F(PlasmaWindowListTest, TerminalsComeWithTheirPidsTitlesAndGeometry) {
  auto windows = listPlasmaWindows();
  ASSERT_TRUE(windows);
  for (pid_t pid : {first(), second()}) {
    const WindowRecord* w = byPid(*windows, pid);
    ASSERT_NE(w, nullptr) << "no window of weston-terminal " << pid;
    EXPECT_TRUE(w->number.has_value());
    EXPECT_TRUE(w->name.has_value());
    EXPECT_EQ(w->onscreen, true);
    EXPECT_EQ(w->layer, kCGNormalWindowLevel);
    ASSERT_TRUE(w->bounds);
    // On one of the two 1280 x 720 outputs side by side.
    EXPECT_GT(w->bounds->size.width, 0);
    EXPECT_GT(w->bounds->size.height, 0);
    EXPECT_GE(w->bounds->origin.x, 0);
    EXPECT_LE(w->bounds->origin.x + w->bounds->size.width, 2560);
  }
}

TEST_F(PlasmaWindowListTest, TheNewestTerminalIsInFrontOfTheStackingOrder) {
  auto windows = waylandWindows();
  ASSERT_TRUE(windows);
  EXPECT_EQ(windows->source, "org_kde_plasma_window_management");
  std::vector<std::int32_t> pids;
  for (const WindowRecord& w : windows->windows)
    if (w.pid == first() || w.pid == second()) pids.push_back(*w.pid);
  EXPECT_EQ(pids, (std::vector<std::int32_t>{second(), first()}));
}

TEST_F(PlasmaWindowListTest, AWindowThatClosedIsGoneFromTheList) {
  // Last: it closes the first terminal.
  compositor().stopClient(first());
  EXPECT_TRUE(waitUntil([] { return !byPid(listPlasmaWindows().value_or(std::vector<WindowRecord>{}), first()); },
                        std::chrono::seconds(10)));
  auto windows = listPlasmaWindows();
  ASSERT_TRUE(windows);
  EXPECT_NE(byPid(*windows, second()), nullptr);
}

}  // namespace
