// sway's window list over its IPC socket and over the foreign-toplevel protocol,
// against a headless sway of the test's own with foot and xlogo as the windows and
// swaymsg as the judge.
#include "platform/detail/wayland/SwayWindowList.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <future>
#include <map>
#include <nlohmann/json.hpp>

#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"
#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "platform/detail/wayland/Connection.h"
#include "platform/detail/wayland/ForeignToplevelWindowList.h"
#include "platform/detail/wayland/Registry.h"
#include "platform/detail/wayland/WaylandWindowList.h"
#include "zrkeel/platform/foundation/NSNumber.h"
#include "tests/support/MissingParts.h"
#include "tests/support/SharedCompositorTest.h"
#include "tests/support/Subreaper.h"

namespace {

using namespace zrkeel::platform::wayland;
using zrkeel::testing::Compositor;
using zrkeel::testing::CompositorKind;
using zrkeel::testing::CompositorOptions;
using zrkeel::testing::waitUntil;
using nlohmann::json;

// What swaymsg says of one view.
struct View {
  // sway's id for the node, which the window list is expected to give as the window's number.
  std::int64_t id;
  std::int32_t pid;
  std::string name;
  // rect is the view without its title bar; title is the bar's own rectangle, taken from
  // deco_rect.
  CGRect rect, title;
  bool visible;
};

// Walks the tree depth first and adds the nodes that have a pid and no children. Outputs,
// workspaces and split containers are passed through on the way down.
void collectViews(const json& node, std::vector<View>& views) {
  // Indexing a const json object does not create a missing key, so nodes and floating_nodes must
  // be present in what is walked here.
  if (node.contains("pid") && node["nodes"].empty() && node["floating_nodes"].empty()) {
    auto rect = [](const json& r) { return CGRectMake(r["x"], r["y"], r["width"], r["height"]); };
    // The name may be null, and converting that to a string would throw, so it becomes an empty
    // one.
    views.push_back({node["id"], node["pid"], node["name"].is_string() ? node["name"].get<std::string>() : "",
                     rect(node["rect"]), rect(node["deco_rect"]), node["visible"]});
    return;
  }
  for (const char* key : {"nodes", "floating_nodes"})
    for (const json& child : node[key]) collectViews(child, views);
}

class SwayWindowListTest : public zrkeel::testing::SharedCompositorTest<SwayWindowListTest> {
 public:
  static CompositorOptions compositorOptions() {
    CompositorOptions options;
    // xlogo is an X11 client and cannot show a window without XWayland.
    options.xwayland = true;
    return options;
  }

  static void SetUpTestSuite() {
    SharedCompositorTest::SetUpTestSuite();
    // With no compositor running no client is started, and the three pids stay at -1.
    if (!compositor().running()) return;
    // foot closes its window when its command ends, so the long sleep keeps it open during the
    // tests.
    alpha() = compositor().startClient({"foot", "--title=alpha window", "sleep", "600"});
    // The title holds a two-byte and a four-byte UTF-8 character, to show that names come through
    // unharmed.
    beta() = compositor().startClient({"foot", "--title=beta \u00E9\U0001F600", "sleep", "600"});
    xlogo() = compositor().startClient({"xlogo"});
    // Clients take a while to map their windows. The result is not looked at here, because SetUp()
    // checks the number of views before each test.
    waitUntil([] { return views().size() == 3; }, std::chrono::seconds(20));
  }

 protected:
  // Returns a reference to a function's own static, so the suite's setup can assign the pid and
  // the tests can read it.
  static pid_t& alpha() { static pid_t pid = -1; return pid; }
  static pid_t& beta() { static pid_t pid = -1; return pid; }
  static pid_t& xlogo() { static pid_t pid = -1; return pid; }

  // Gives an empty list when swaymsg fails, which the size checks of the callers then report.
  static std::vector<View> views() {
    std::vector<View> found;
    if (auto tree = compositor().swaymsg({"-t", "get_tree"})) collectViews(json::parse(*tree), found);
    return found;
  }

  void SetUp() override {
    SharedCompositorTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(views().size(), 3u) << "foot and xlogo did not show their windows";
  }

  // The pointer leads into the vector passed in and is good for as long as that is unchanged; null
  // means no window of that pid. A record without a pid does not match.
  static const WindowRecord* byPid(const std::vector<WindowRecord>& windows, pid_t pid) {
    auto found = std::find_if(windows.begin(), windows.end(), [pid](const WindowRecord& w) { return w.pid == pid; });
    return found == windows.end() ? nullptr : &*found;
  }
};

TEST_F(SwayWindowListTest, EveryViewComesWithWhatSwaymsgSaysOfIt) {
  auto windows = swayWindows();
  ASSERT_TRUE(windows);
  std::vector<View> expected = views();
  ASSERT_EQ(windows->size(), expected.size());
  // The two lists are matched by pid, as the store of windows is ordered by focus and the tree by
  // layout.
  for (const View& view : expected) {
    const WindowRecord* w = byPid(*windows, view.pid);
    ASSERT_NE(w, nullptr) << view.name;
    EXPECT_EQ(w->number, static_cast<std::uint32_t>(view.id));
    EXPECT_EQ(w->name, view.name);
    EXPECT_EQ(w->onscreen, view.visible);
    // The window's bounds include the title bar, which sway reports apart from the view. A view at
    // y = 30 with a height of 100 and a bar of 20 should come out at y = 10 with a height of 120.
    CGRect frame = view.rect;
    frame.origin.y -= view.title.size.height;
    frame.size.height += view.title.size.height;
    ASSERT_TRUE(w->bounds);
    EXPECT_TRUE(CGRectEqualToRect(*w->bounds, frame)) << view.name;
    EXPECT_EQ(w->alpha, 1.0);
  }
  // The XWayland window carries its client's own pid.
  EXPECT_NE(byPid(*windows, xlogo()), nullptr);
  EXPECT_NE(byPid(*windows, alpha())->name, std::nullopt);
}

TEST_F(SwayWindowListTest, TheMostRecentlyFocusedWindowIsInFront) {
  // alpha comes twice, so the test also sees a window return to the front after others were
  // focused, not just new ones put there.
  for (pid_t front : {alpha(), beta(), xlogo(), alpha()}) {
    ASSERT_TRUE(compositor().swaymsg({"[pid=" + std::to_string(front) + "]", "focus"}));
    auto windows = swayWindows();
    ASSERT_TRUE(windows);
    ASSERT_FALSE(windows->empty());
    EXPECT_EQ(windows->front().pid, front);
  }
}

TEST_F(SwayWindowListTest, EntriesCarryTheKeysTheCompositorTells) {
  auto windows = waylandWindows();
  ASSERT_TRUE(windows);
  EXPECT_NE(windows->source.find("sway IPC"), std::string::npos);
  // Goes on from the record to the dictionary that callers get, taking beta for its title beyond
  // ASCII.
  auto entry = windowEntry(*byPid(windows->windows, beta())).asDictionary();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->objectForKey(kCGWindowName).asString()->UTF8String(), "beta \u00E9\U0001F600");
  EXPECT_EQ(entry->objectForKey(kCGWindowOwnerPID).asNumber()->intValue(), beta());
  EXPECT_TRUE(entry->objectForKey(kCGWindowIsOnscreen).asNumber()->boolValue());
  CGRect bounds;
  EXPECT_TRUE(CGRectMakeWithDictionaryRepresentation(entry->objectForKey(kCGWindowBounds).asDictionary(), &bounds));
  // sway tells no layer: the key is missing.
  EXPECT_TRUE(entry->objectForKey(kCGWindowLayer).isNil());
}

TEST_F(SwayWindowListTest, TheForeignToplevelProtocolGivesTitlesAndStatesOnly) {
  ASSERT_TRUE(compositor().swaymsg({"[pid=" + std::to_string(beta()) + "]", "focus"}));
  // One deadline is shared by the connection, the registry and the list, so the three together
  // have to finish within it.
  auto deadline = answerDeadline();
  auto connection = Connection::open(deadline);
  ASSERT_TRUE(connection);
  auto registry = Registry::list(*connection, deadline);
  ASSERT_TRUE(registry);
  auto windows = foreignToplevelWindows(*connection, *registry, deadline);
  ASSERT_TRUE(windows);
  std::vector<std::string> names;
  for (const WindowRecord& w : *windows) {
    names.push_back(w.name.value_or("<none>"));
    EXPECT_EQ(w.pid, std::nullopt);
    EXPECT_EQ(w.bounds, std::nullopt);
    EXPECT_EQ(w.number, std::nullopt);
    EXPECT_EQ(w.onscreen, true);
  }
  // Stops here if the count is wrong, since front() on an empty vector is undefined.
  ASSERT_EQ(names.size(), 3u);
  // Checked before the sort below, which loses the order the protocol's list came in.
  EXPECT_EQ(names.front(), "beta \u00E9\U0001F600");  // the activated one
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"alpha window", "beta \u00E9\U0001F600", "xlogo"}));
}

// Last: the scratchpad keeps the window away from the other tests.
TEST_F(SwayWindowListTest, AScratchpadWindowIsNotOnScreen) {
  ASSERT_TRUE(compositor().swaymsg({"[pid=" + std::to_string(alpha()) + "]", "move", "scratchpad"}));
  auto windows = swayWindows();
  ASSERT_TRUE(windows);
  // The window is still listed in the scratchpad; what changes is its onscreen state, and beta's
  // stays as it was.
  EXPECT_EQ(byPid(*windows, alpha())->onscreen, false);
  EXPECT_EQ(byPid(*windows, beta())->onscreen, true);
  ASSERT_TRUE(compositor().swaymsg({"[pid=" + std::to_string(alpha()) + "]", "scratchpad", "show"}));
}

TEST(SwayTreeText, WhatIsNotATreeGivesNoList) {
  // Covers empty text, JSON of the wrong type, JSON cut short and an object without nodes. The
  // answer must be no list at all, which is different from a list with no windows.
  for (const char* text : {"", "[]", "{\"nodes\": 5", "null", "{\"type\": \"root\"}"})
    EXPECT_EQ(swayTreeWindows(text), std::nullopt) << text;
  // The inner node has no floating_nodes and a rect with nothing but x. It still counts as a
  // window, but its bounds are left out rather than filled up with zeros. The outer node has no
  // pid and is not listed.
  auto views = swayTreeWindows(R"({"id":1,"nodes":[{"id":7,"pid":42,"name":null,"nodes":[],"rect":{"x":1}}]})");
  ASSERT_TRUE(views);
  ASSERT_EQ(views->size(), 1u);
  EXPECT_EQ(views->front().number, 7u);
  EXPECT_EQ(views->front().name, std::nullopt);  // a null name is a missing key
  EXPECT_EQ(views->front().bounds, std::nullopt);
}

TEST(SwayWindowListKilled, AListingUnderWayEndsWhenSwayDies) {
  // This test kills its compositor, so it starts one of its own instead of using the suite's
  // shared one.
  Compositor sway(CompositorOptions{CompositorKind::sway});
  if (!sway.running()) return zrkeel::testing::skipForMissing("sway", sway.error());
  zrkeel::testing::ScopedSession session(sway.environment());
  // A stopped sway takes the request and never answers; then it dies.
  ASSERT_EQ(kill(sway.pid(), SIGSTOP), 0);
  auto start = std::chrono::steady_clock::now();
  // Runs on another thread, because the call blocks while sway is stopped and this thread has to
  // kill it.
  auto listing = std::async(std::launch::async, [] { return waylandWindows(); });
  // Makes sure the listing is really waiting: had it finished already, killing sway would test
  // nothing.
  ASSERT_NE(listing.wait_for(std::chrono::milliseconds(200)), std::future_status::ready);
  sway.kill();
  EXPECT_FALSE(listing.get().has_value());
  // The time runs from before the request, so it includes the 200 ms above. The extra second
  // leaves room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kAnswerTimeout + std::chrono::seconds(1));
}

}  // namespace
