// KWin's window list through plasma window management, against a headless KWin of
// the test's own with two weston-terminal windows. The windows are listed by a small
// program of the tests' own that KWin grants the interface to, as a desktop session
// grants a task manager: KWin reads a granted client's whole executable on each
// connection, which for the test executable itself would take seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "platform/detail/wayland/WaylandWindowList.h"
#include "platform/detail/wayland/WindowRecord.h"
#include "tests/support/SharedCompositorTest.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WaitUntil.h"

namespace {

using zrkeel::platform::wayland::WindowRecord;
using zrkeel::testing::CompositorKind;
using zrkeel::testing::CompositorOptions;
using zrkeel::testing::waitUntil;

constexpr auto kWindowTimeout = std::chrono::seconds(30);

struct Listing {
  std::string source;
  std::vector<WindowRecord> windows;
};

template <typename T>
std::optional<T> number(const std::string& text) {
  if (text == "-") return std::nullopt;
  std::istringstream in(text);
  T value{};
  if (!(in >> value)) return std::nullopt;
  return value;
}

// The window list as the listing program read it, or absent when it read none.
std::optional<Listing> listWindows() {
  auto result = zrkeel::testing::runPeer({WAYLAND_WINDOW_LIST_PROGRAM}, {}, {}, std::chrono::seconds(20));
  if (result.status != 0) return std::nullopt;
  std::istringstream lines(result.out);
  Listing listing;
  if (!std::getline(lines, listing.source)) return std::nullopt;
  for (std::string line; std::getline(lines, line);) {
    // Split by hand: an empty title is a last field that getline would drop.
    std::vector<std::string> fields;
    for (std::size_t begin = 0;;) {
      std::size_t tab = line.find('\t', begin);
      fields.push_back(line.substr(begin, tab - begin));
      if (tab == std::string::npos) break;
      begin = tab + 1;
    }
    if (fields.size() != 9) return std::nullopt;
    WindowRecord w;
    w.number = number<std::uint32_t>(fields[0]);
    w.pid = number<std::int32_t>(fields[1]);
    w.layer = number<std::int32_t>(fields[2]);
    if (auto onscreen = number<int>(fields[3])) w.onscreen = *onscreen != 0;
    auto x = number<double>(fields[4]), y = number<double>(fields[5]);
    auto width = number<double>(fields[6]), height = number<double>(fields[7]);
    if (x && y && width && height) w.bounds = CGRectMake(*x, *y, *width, *height);
    if (fields[8] != "-") w.name = fields[8];
    listing.windows.push_back(std::move(w));
  }
  return listing;
}

const WindowRecord* byPid(const std::vector<WindowRecord>& windows, pid_t pid) {
  auto found = std::find_if(windows.begin(), windows.end(), [pid](const WindowRecord& w) { return w.pid == pid; });
  return found == windows.end() ? nullptr : &*found;
}

// A listing in which the window of the process shows (or has gone), listed again until
// it does within the bound: KWin maps and unmaps windows in its own time.
std::optional<Listing> listingWhere(pid_t pid, bool present) {
  std::optional<Listing> listing;
  waitUntil(
      [&] {
        listing = listWindows();
        return listing && (byPid(listing->windows, pid) != nullptr) == present;
      },
      kWindowTimeout, std::chrono::milliseconds(100));
  return listing;
}

class PlasmaWindowListTest : public zrkeel::testing::SharedCompositorTest<PlasmaWindowListTest> {
 public:
  static CompositorOptions compositorOptions() {
    CompositorOptions options;
    options.kind = CompositorKind::kwin;
    options.outputs = 2;
    options.grantedPrograms = {WAYLAND_WINDOW_LIST_PROGRAM};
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
    // One after the other, so that the second is the newest in the stacking order.
    for (pid_t* terminal : {&first(), &second()}) {
      *terminal = compositor().startClient({"weston-terminal", "--shell=" + shell});
      listingWhere(*terminal, true);
    }
  }

 protected:
  static pid_t& first() { static pid_t pid = -1; return pid; }
  static pid_t& second() { static pid_t pid = -1; return pid; }
};

TEST_F(PlasmaWindowListTest, TerminalsComeWithTheirPidsTitlesAndGeometry) {
  auto listing = listingWhere(second(), true);
  ASSERT_TRUE(listing) << "the listing answered nothing";
  EXPECT_EQ(listing->source, "org_kde_plasma_window_management");
  for (pid_t pid : {first(), second()}) {
    const WindowRecord* w = byPid(listing->windows, pid);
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
  auto listing = listingWhere(second(), true);
  ASSERT_TRUE(listing) << "the listing answered nothing";
  std::vector<std::int32_t> pids;
  for (const WindowRecord& w : listing->windows)
    if (w.pid == first() || w.pid == second()) pids.push_back(*w.pid);
  EXPECT_EQ(pids, (std::vector<std::int32_t>{second(), first()}));
}

TEST_F(PlasmaWindowListTest, AWindowThatClosedIsGoneFromTheList) {
  // Last: it closes the first terminal.
  compositor().stopClient(first());
  auto listing = listingWhere(first(), false);
  ASSERT_TRUE(listing) << "the listing answered nothing";
  EXPECT_EQ(byPid(listing->windows, first()), nullptr);
  EXPECT_NE(byPid(listing->windows, second()), nullptr);
}

// Granted to the listing program alone: the test executable is an ordinary client and
// KWin keeps the restricted interface from it.
TEST_F(PlasmaWindowListTest, AnUngrantedClientIsNotShownTheWindows) {
  EXPECT_FALSE(zrkeel::platform::wayland::waylandWindows().has_value());
}

}  // namespace
