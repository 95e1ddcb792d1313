/*
 * Checks the window records that ZRCGWindow makes from the platform's window list. Apart from one
 * parameterised test, the tests install a made-up list through InstalledWindowList, with entries
 * from make(), and usually compare the window numbers of the returned records, so that order,
 * filtering and count are judged together. The parameterised test puts windows on an X display
 * instead, stacks them in a known order and waits for that order to show before it asks for
 * records. The last test refuses memory during the calls and accepts the full answer or an empty
 * one.
 */
#include "zrkeel/ZRCGWindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"
#include "tests/support/InstalledWindowList.h"
#include "tests/support/XTestClient.h"
#include "tests/support/FailingAllocations.h"

namespace {

using zrkeel::testing::InstalledWindowList;
using zrkeel::testing::TestWindow;
using zrkeel::testing::XTestDesktop;
using zrkeel::testing::XTestProcess;

// A field set to std::nullopt leaves its key out of the dictionary, which lets the tests tell a
// missing value from a stored 0. The defaults describe a window that the process filter keeps:
// process 100, opaque and on screen. A case then spells out the field that should change the
// outcome.
struct Entry {
  std::uint64_t number;
  std::optional<int> pid = 100;
  std::optional<double> alpha = 1.0;
  std::optional<bool> onscreen = true;
};

NSAny make(const Entry& e) {
  NSDictionary::Entries d{{kCGWindowNumber, NSNumber::numberWithUnsignedLongLong(e.number)}};
  if (e.pid) d[kCGWindowOwnerPID] = NSNumber::numberWithInt(*e.pid);
  if (e.alpha) d[kCGWindowAlpha] = NSNumber::numberWithDouble(*e.alpha);
  if (e.onscreen) d[kCGWindowIsOnscreen] = NSNumber::numberWithBool(*e.onscreen);
  return NSDictionary::dictionaryWithEntries(std::move(d));
}

// A record without a stored number answers 0 here, so an entry that is no dictionary still takes
// up a place in the result.
std::vector<std::uint64_t> numbers(const std::vector<std::shared_ptr<ZRWindowInformation>>& records) {
  std::vector<std::uint64_t> out;
  for (const auto& r : records) out.push_back(r->windowNumber()->unsignedLongLongValue());
  return out;
}

TEST(ZRCGWindow, MakesOneRecordPerEntryInListOrder) {
  auto first = make({7});
  // The third entry is text and the fourth has no process identifier. Both must still yield a
  // record, so the count stays 4 and the text shows up as number 0 between 3 and 5.
  InstalledWindowList list({first, make({3}), "not a dictionary", make({5, std::nullopt})});
  auto records = ZRCGWindow::windowInformation();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(numbers(records), (std::vector<std::uint64_t>{7, 3, 0, 5}));
  auto impl = std::dynamic_pointer_cast<ZRWindowInformationImpl>(records[0]);
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->dictionary(), first.asDictionary());  // the entry itself, not a copy
  EXPECT_EQ(std::dynamic_pointer_cast<ZRWindowInformationImpl>(records[2])->dictionary(), nullptr);
  EXPECT_EQ(records[2]->windowName(), "<No Name>");
  EXPECT_EQ(records[3]->pid()->intValue(), 0);
}

TEST(ZRCGWindow, AnEmptyListGivesNoRecords) {
  InstalledWindowList list(std::vector<NSAny>{});
  EXPECT_TRUE(ZRCGWindow::windowInformation().empty());
  EXPECT_TRUE(ZRCGWindow::windowInformationWithOption(kCGWindowListOptionOnScreenOnly, 0).empty());
  EXPECT_TRUE(ZRCGWindow::windowInformationForPID(NSNumber::numberWithInt(100), 0).empty());
}

TEST(ZRCGWindow, PassesTheOptionAndWindowOn) {
  InstalledWindowList list({make({1}), make({2, 100, 1.0, false}), make({3}), make({4})});
  struct Case {
    CGWindowListOption option;
    CGWindowID window;
  };
  for (auto [option, window] : {Case{0, 0}, Case{kCGWindowListOptionOnScreenOnly, 0},
                                Case{kCGWindowListOptionOnScreenAboveWindow, 3},
                                Case{kCGWindowListOptionOnScreenBelowWindow, 1},
                                Case{kCGWindowListOptionIncludingWindow, 2}}) {
    // The expected numbers come from a direct call with the same option and window, so the test
    // follows whatever the list function answers and checks that ZRCGWindow passes the arguments
    // on and neither drops nor reorders entries.
    std::vector<std::uint64_t> expected;
    auto listed = CGWindowListCopyWindowInfo(option, window);
    for (const NSAny& e : *listed)
      expected.push_back(e.asDictionary()->objectForKey(kCGWindowNumber).asNumber()->unsignedLongLongValue());
    EXPECT_EQ(numbers(ZRCGWindow::windowInformationWithOption(option, window)), expected) << option;
  }
}

TEST(ZRCGWindow, ForPIDKeepsTheVisibleWindowsOfTheProcessBelowTheWindow) {
  InstalledWindowList list({
      make({1}),                                // above the reference
      make({2}),                                // the reference
      make({3}),                                // kept
      make({4, 200}),                           // another process
      make({5, 100, 0.0}),                      // fully transparent
      make({6, 100, std::nullopt}),             // no alpha: 0
      make({7, 100, 1.0, false}),               // not on screen
      make({8, 100, 1.0, std::nullopt}),        // no on-screen key: false
      make({9, 100, 0.01}),                     // kept
      make({10, std::nullopt}),                 // no process identifier: 0
      make({11}),                               // kept
  });
  auto pid = NSNumber::numberWithInt(100);
  // Below window 2 come 3 to 11. Entry 4 fails on the process, 5 and 6 on an alpha of 0, 7 and 8
  // on the on-screen flag and 10 on its identifier of 0, which leaves 3, 9 and 11. An alpha of
  // 0.01 is enough to be kept.
  EXPECT_EQ(numbers(ZRCGWindow::windowInformationForPID(pid, 2)), (std::vector<std::uint64_t>{3, 9, 11}));
  // The identifier compares by value, whatever kind of number it is.
  EXPECT_EQ(numbers(ZRCGWindow::windowInformationForPID(NSNumber::numberWithDouble(100.0), 2)),
            (std::vector<std::uint64_t>{3, 9, 11}));
  // A missing process identifier is 0.
  EXPECT_EQ(numbers(ZRCGWindow::windowInformationForPID(NSNumber::numberWithInt(0), 2)), (std::vector<std::uint64_t>{10}));
  // Below no window (0, or one not in the list): every on-screen window.
  EXPECT_EQ(numbers(ZRCGWindow::windowInformationForPID(pid, 0)), (std::vector<std::uint64_t>{1, 2, 3, 9, 11}));
  EXPECT_EQ(numbers(ZRCGWindow::windowInformationForPID(pid, 42)), (std::vector<std::uint64_t>{1, 2, 3, 9, 11}));
  // An absent identifier matches no record.
  EXPECT_TRUE(ZRCGWindow::windowInformationForPID(nullptr, 2).empty());
}

TEST(ZRCGWindow, ForPIDPassesOnTheLow32BitsOfTheWindowNumber) {
  // The second and third entries share their low 32 bits, so the position from which the results
  // start shows which of them was taken as the reference.
  InstalledWindowList list({make({1}), make({0x100000003ull}), make({3}), make({4}), make({0xFFFFFFFFull}), make({6})});
  auto pid = NSNumber::numberWithInt(100);
  // 2^32 + 3 reaches the list as 3: the entry numbered 2^32 + 3 is above it and left out.
  EXPECT_EQ(numbers(ZRCGWindow::windowInformationForPID(pid, 0x100000003ll)), (std::vector<std::uint64_t>{4, 0xFFFFFFFFull, 6}));
  EXPECT_EQ(numbers(ZRCGWindow::windowInformationForPID(pid, 0x7FFFFFFF00000004ll)), (std::vector<std::uint64_t>{0xFFFFFFFFull, 6}));
  // -1 is 0xFFFFFFFF.
  EXPECT_EQ(numbers(ZRCGWindow::windowInformationForPID(pid, -1)), (std::vector<std::uint64_t>{6}));
}

// On a real X server, with and without a window manager.
class ZRCGWindowOnX : public ::testing::TestWithParam<bool> {};

TEST_P(ZRCGWindowOnX, ForPIDKeepsTheRightWindowsInOrder) {
  XTestDesktop desktop(GetParam());
  ASSERT_TRUE(desktop.ready()) << desktop.error();
  auto& x = desktop.client();
  std::map<std::string, xcb_window_t> w;
  for (const char* key : {"bottom", "middle", "reference", "top"}) {
    TestWindow t;
    t.netName = key;
    w[key] = x.create(t);
  }
  TestWindow transparent;
  transparent.opacity = 0;
  w["transparent"] = x.create(transparent);
  TestWindow withoutPid;  // found through the X-Resource extension
  withoutPid.setPid = false;
  w["withoutPid"] = x.create(withoutPid);
  TestWindow hidden;
  hidden.map = false;
  w["hidden"] = x.create(hidden);
  // The child process owns two windows under a process identifier of its own, so the filter has
  // something mapped and visible to reject.
  XTestProcess other(desktop.display(), {TestWindow{}, TestWindow{}});
  ASSERT_TRUE(other.running());
  std::vector<xcb_window_t> mapped = other.windows();
  for (const char* key : {"bottom", "middle", "reference", "top", "transparent", "withoutPid"}) mapped.push_back(w[key]);
  // Raising waits until the mapped windows are managed, because a window manager that is still
  // placing a new window could change the stacking again.
  ASSERT_TRUE(desktop.waitUntilManaged(mapped));
  // Stack them: bottom, middle, the other process's, transparent, withoutPid, reference, top.
  for (const char* key : {"bottom", "middle"}) x.raise(w[key]);
  {
    // A second connection raises the child's windows in the order of windows(), so windows()[1]
    // ends above windows()[0]. The result expected for the child's process further down rests on
    // this.
    zrkeel::testing::XTestClient otherClient(desktop.display());
    for (xcb_window_t id : other.windows()) otherClient.raise(id);
  }
  for (const char* key : {"transparent", "withoutPid", "reference", "top"}) x.raise(w[key]);
  // Stacking requests take effect asynchronously, so the query has to wait until the window raised
  // last is at the front.
  ASSERT_TRUE(zrkeel::testing::waitUntil([&] {
    auto order = desktop.toolOrder();
    return !order.empty() && order.front() == w["top"];
  }));

  // Reference and top drop out by position, transparent by its opacity of 0 and the child's two by
  // process; hidden was not mapped. The rest is reported front to back, the reverse of the raising
  // order.
  auto kept = ZRCGWindow::windowInformationForPID(NSNumber::numberWithInt(getpid()), w["reference"]);
  EXPECT_EQ(numbers(kept), (std::vector<std::uint64_t>{w["withoutPid"], w["middle"], w["bottom"]}));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1]->windowName(), "middle");
  EXPECT_EQ(kept[0]->windowName(), "<No Name>");

  auto theirs = ZRCGWindow::windowInformationForPID(NSNumber::numberWithInt(other.pid()), 0);
  EXPECT_EQ(numbers(theirs), (std::vector<std::uint64_t>{other.windows()[1], other.windows()[0]}));

  // Every window of the list has a record, front to back.
  auto all = ZRCGWindow::windowInformation();
  std::vector<std::uint64_t> expected;
  for (xcb_window_t id : desktop.toolOrder()) {
    // The unmapped window is taken out of the expectation, whether or not the tool reports it,
    // since the records must not include it.
    if (id != w["hidden"]) expected.push_back(id);
  }
  EXPECT_EQ(numbers(all), expected);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, ZRCGWindowOnX, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "openbox" : "none"; });

// Without memory for the records the answer is the empty list, never a part of it.
TEST(ZRCGWindow, RefusedMemoryGivesEveryRecordOrNone) {
  using namespace zrkeel::testing;
  // The entry of process 200 makes the two queries differ: three records for the whole list, but
  // just 7 and 5 for process 100.
  InstalledWindowList list({make({7}), make({3, 200}), make({5})});
  auto pid = NSNumber::numberWithInt(100);
  auto same = [](const auto& a, const auto& b) { return numbers(a) == numbers(b); };
  // Only an empty list counts as the default. A shortened list would satisfy neither this check
  // nor the comparison of numbers.
  auto none = [](const auto& records) { return records.empty(); };
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault([] { return ZRCGWindow::windowInformation(); }, same, none),
            0u);
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault([&] { return ZRCGWindow::windowInformationForPID(pid, 0); },
                                                        same, none),
            0u);
}

}  // namespace
