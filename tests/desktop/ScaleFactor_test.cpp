// The highest scale factor over installed screen lists and over the screens of an X
// server of the test's own (two X screens), with and without an Xft.dpi resource.
#include "zrkeel/ScaleFactor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <vector>

#include "zrkeel/platform/appkit/NSScreen.h"
#include "zrkeel/platform/foundation/NSTask.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/SharedXvfbTest.h"
#include "tests/support/FailingAllocations.h"

namespace {

// Installs a fixed list of screens for the life of the object, so a test picks the scale factors
// and needs no display. The destructor hands over a null source, so one case's list does not reach
// the next. Copying is deleted because the end of one copy would drop the source while the other
// still relied on it.
class InstalledScreens {
 public:
  explicit InstalledScreens(const std::vector<CGFloat>& factors) {
    std::vector<std::shared_ptr<NSScreen>> screens;
    CGFloat x = 0;
    for (CGFloat f : factors) {
      // Screens stand side by side, each 800 points wide: three factors give origins at x = 0, 800
      // and 1600, so no two frames overlap.
      screens.push_back(std::make_shared<NSScreen>(CGRect{{x, 0}, {800, 600}}, f));
      x += 800;
    }
    // The lambda holds its own copy of the vector, so the screens outlive the constructor's local
    // list, and repeated calls hand out the same NSScreen objects.
    NSScreen::setScreenListSource([screens] { return screens; });
  }
  ~InstalledScreens() { NSScreen::setScreenListSource(nullptr); }
  InstalledScreens(const InstalledScreens&) = delete;
  InstalledScreens& operator=(const InstalledScreens&) = delete;
};

TEST(ScaleFactorTest, HighestOfTheInstalledScreensNeverBelowOne) {
  // Every ordered comparison with NaN is false, so a plain running maximum could depend on the
  // order of the list. NaN therefore stands both before and after 1.5, and alone, where the answer
  // is the floor of 1.0.
  const CGFloat nan = std::numeric_limits<CGFloat>::quiet_NaN();
  struct Case {
    std::vector<CGFloat> factors;
    CGFloat expected;
  } cases[] = {
      {{1.0, 2.0}, 2.0}, {{2.0, 1.0}, 2.0}, {{1.0}, 1.0},      {{}, 1.0},
      {{0.5, 0.75}, 1.0}, {{nan, 1.5}, 1.5}, {{1.5, nan}, 1.5}, {{nan}, 1.0},
  };
  for (const Case& c : cases) {
    InstalledScreens installed(c.factors);
    EXPECT_EQ(ScaleFactor::highestScaleFactor(), c.expected) << c.factors.size() << " screens";
  }
}

TEST(ScaleFactorTest, WithoutADisplayThereAreNoScreens) {
  zrkeel::testing::ScopedDisplay none("");
  EXPECT_TRUE(NSScreen::screens().empty());
  EXPECT_EQ(ScaleFactor::highestScaleFactor(), 1.0);
}

class DisplayScaleTest : public zrkeel::testing::SharedXvfbTest<DisplayScaleTest> {
 public:
  static zrkeel::testing::XvfbOptions serverOptions() {
    // The two screens differ in size, so a test can tell from the frames which X screen an entry
    // came from.
    return {{"-screen", "0", "1280x1024x24", "-screen", "1", "800x600x24"}, false};
  }
 protected:
  void SetUp() override {
    SharedXvfbTest::SetUp();
    // GDK_SCALE takes precedence over Xft.dpi, so a value inherited from the caller's environment
    // would override the resource cases. It is cleared before each test and again after it.
    unsetenv("GDK_SCALE");
  }
  void TearDown() override { unsetenv("GDK_SCALE"); }

  // Replaces the server's resource database with the text (xrdb -load).
  static void loadResources(const std::string& resources) {
    zrkeel::testing::TemporaryDirectory dir;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xrdb reads it.
    std::ofstream(dir.file("resources")) << resources;
    // The command runs synchronously, so the temporary folder still exists while xrdb reads from
    // it. A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(NSTask::runSyncCommandAtPath("/usr/bin/xrdb", {"-nocpp", "-load", dir.file("resources")}, nullptr));
  }
};

TEST_F(DisplayScaleTest, ScreensAreTheMonitorsOfEveryXScreen) {
  // The server is shared by the tests of this fixture and keeps its resources between them, so the
  // database is replaced before scales are read.
  loadResources("");
  auto screens = NSScreen::screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0]->frame(), (CGRect{{0, 0}, {1280, 1024}}));
  EXPECT_EQ(screens[1]->frame().size, (CGSize{800, 600}));
  for (const auto& screen : screens) EXPECT_EQ(screen->backingScaleFactor(), 1.0);
  EXPECT_EQ(ScaleFactor::highestScaleFactor(), 1.0);
}

TEST_F(DisplayScaleTest, XftDpiSetsTheScaleAndFramesAreInPoints) {
  struct Case {
    std::string resources;
    CGFloat expected;
  } cases[] = {
      {"Xft.dpi:\t192\n", 2.0},
      {"Xft.antialias: 1\nXft.dpi: 144\nXft.hinting: 1\n", 1.5},
      {"Xft.dpi: 96\n", 1.0},
      {"Xft.dpi: 48\n", 1.0},  // the screens say 0.5; the highest factor keeps its floor
      {"Xft.dpi: lots\n", 1.0},
      {"Xcursor.size: 48\n", 1.0},
  };
  // The factor is the dpi over 96: 192 gives 2.0, 144 gives 1.5, and 48 gives 0.5, which is raised
  // to 1.0. A value that is no number, or no Xft.dpi at all, gives 1.0.
  for (const Case& c : cases) {
    loadResources(c.resources);
    EXPECT_EQ(ScaleFactor::highestScaleFactor(), c.expected) << c.resources;
  }
  // The last case left no dpi behind, so it is set again. At a factor of 2 the 1280 x 1024 pixels
  // become 640 x 512 points.
  loadResources("Xft.dpi: 192\n");
  auto screens = NSScreen::screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0]->frame(), (CGRect{{0, 0}, {640, 512}}));
  EXPECT_EQ(screens[0]->backingScaleFactor(), 2.0);
  EXPECT_EQ(screens[1]->backingScaleFactor(), 2.0);
}

TEST_F(DisplayScaleTest, ToolkitIntegerScaleWinsOverTheResource) {
  // The resource alone would give 144 / 96 = 1.5, so 3.0 can come only from GDK_SCALE, and 1.5
  // shows that an unreadable GDK_SCALE is passed over rather than taken as 1.
  loadResources("Xft.dpi: 144\n");
  setenv("GDK_SCALE", "3", 1);
  EXPECT_EQ(ScaleFactor::highestScaleFactor(), 3.0);
  setenv("GDK_SCALE", "not a number", 1);
  EXPECT_EQ(ScaleFactor::highestScaleFactor(), 1.5);
}

// Without memory the screens cannot be listed: the answer is then 1.0, as without
// screens.
TEST(ScaleFactorTest, RefusedMemoryGivesTheFactorOrOne) {
  // The highest factor stands in the middle and differs from 1.0, so the full answer cannot be
  // mistaken for the default.
  InstalledScreens screens({1.0, 2.5, 2.0});
  EXPECT_GT(zrkeel::testing::expectEachRefusalGivesTheAnswerOrTheDefault(
                [] { return ScaleFactor::highestScaleFactor(); }, std::equal_to<>(),
                [](CGFloat factor) { return factor == 1.0; }),
            0u);
}

}  // namespace
