// The window list: the option bits over installed lists, and the X11 backend on an Xvfb
// server of the test's own, once without a window manager and once with openbox.
#include "zrkeel/platform/coregraphics/CGWindow.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>

#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"
#include "platform/detail/x11/X11WindowList.h"
#include "zrkeel/platform/foundation/NSNumber.h"
#include "tests/support/HostileDisplay.h"
#include "tests/support/InstalledWindowList.h"
#include "tests/support/XTestClient.h"
#include "tests/support/XvfbServer.h"

namespace {

using zrkeel::testing::InstalledWindowList;
using zrkeel::testing::ScopedDisplay;
using zrkeel::testing::TestWindow;
using zrkeel::testing::XTestClient;
using zrkeel::testing::XTestDesktop;
using zrkeel::testing::XTestProcess;

// Builds an entry with just the three keys that the options look at: number, visibility and layer.
NSAny entry(std::uint64_t number, bool onscreen, CGWindowLevel layer = 0) {
  return NSDictionary::dictionaryWithEntries({{kCGWindowNumber, NSNumber::numberWithUnsignedLongLong(number)},
                                              {kCGWindowIsOnscreen, NSNumber::numberWithBool(onscreen)},
                                              {kCGWindowLayer, NSNumber::numberWithInt(layer)}});
}

// An entry that is not a dictionary or has no number is kept as 0 and not dropped, so the result
// has one element for each entry and the order can be compared.
std::vector<std::uint64_t> numbers(const std::shared_ptr<NSArray>& list) {
  std::vector<std::uint64_t> out;
  for (const NSAny& e : *list) {
    auto d = e.asDictionary();
    auto n = d ? d->objectForKey(kCGWindowNumber).asNumber() : nullptr;
    out.push_back(n ? n->unsignedLongLongValue() : 0);
  }
  return out;
}

// One call and the window numbers it must list, in order.
struct OptionCase {
  CGWindowListOption option;
  CGWindowID window;
  std::vector<std::uint64_t> listed;
};

TEST(CGWindowListOptions, SelectFromTheFullListFrontToBack) {
  // Front to back: 1 on, 2 off, 3 on, 4 off, 5 on, 6 the desktop (on), and two entries
  // without the keys the options read.
  InstalledWindowList installed(CGWindowListBackend::backendWithWindowList(NSArray::arrayWithObjects({
      entry(1, true), entry(2, false), entry(3, true), entry(4, false), entry(5, true),
      entry(6, true, kCGDesktopWindowLevel), NSDictionary::dictionary(),
      NSDictionary::dictionaryWithEntries({{kCGWindowNumber, NSNumber::numberWithInt(8)}, {kCGWindowIsOnscreen, "yes"}}),
  })));
  // With window 3, above gives 1 and below gives 5 and 6, since 2 and 4 are off screen. Including
  // a window adds it even if it is off screen, as 4 shows. When the window is null or unknown,
  // below gives the whole on-screen list. The entry numbered 8 has text where a number belongs and
  // counts as off screen, so it appears only where off-screen entries do.
  const OptionCase cases[] = {
      {kCGWindowListOptionAll, 3, {1, 2, 3, 4, 5, 6, 0, 8}},
      {kCGWindowListOptionOnScreenOnly, 3, {1, 3, 5, 6}},
      {kCGWindowListOptionOnScreenAboveWindow, 3, {1}},
      {kCGWindowListOptionOnScreenBelowWindow, 3, {5, 6}},
      {kCGWindowListOptionOnScreenAboveWindow | kCGWindowListOptionOnScreenBelowWindow, 3, {1, 5, 6}},
      {kCGWindowListOptionOnScreenBelowWindow | kCGWindowListOptionIncludingWindow, 3, {3, 5, 6}},
      {kCGWindowListOptionOnScreenAboveWindow | kCGWindowListOptionIncludingWindow, 4, {1, 3, 4}},
      {kCGWindowListOptionIncludingWindow, 4, {4}},
      {kCGWindowListOptionIncludingWindow, 99, {}},
      {kCGWindowListOptionIncludingWindow, kCGNullWindowID, {}},
      {kCGWindowListOptionOnScreenBelowWindow, kCGNullWindowID, {1, 3, 5, 6}},
      {kCGWindowListOptionOnScreenBelowWindow, 99, {1, 3, 5, 6}},
      {kCGWindowListOptionOnScreenBelowWindow, 5, {6}},
      {kCGWindowListOptionOnScreenBelowWindow | kCGWindowListExcludeDesktopElements, 5, {}},
      {kCGWindowListExcludeDesktopElements, 0, {1, 2, 3, 4, 5, 0, 8}},
      {kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, 0, {1, 3, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numbers(CGWindowListCopyWindowInfo(c.option, c.window)), c.listed)
        << "option " << c.option << ", window " << c.window;
  }
}

TEST(CGWindowListOptions, ComparesWindowNumbersWhole) {
  // An entry numbered 2^32 + 3 is not window 3.
  InstalledWindowList installed(CGWindowListBackend::backendWithWindowList(
      NSArray::arrayWithObjects({entry(1, true), entry(0x100000003ull, true), entry(3, true), entry(4, true)})));
  // Cut to 32 bits, 0x100000003 would be 3. The search would then stop at the second entry and
  // list the real window 3 as lying below itself, where only 4 belongs.
  EXPECT_EQ(numbers(CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenBelowWindow, 3)), (std::vector<std::uint64_t>{4}));
}

TEST(CGWindowListBackend, AnInstalledListIsUsedUntilRemoved) {
  {
    InstalledWindowList installed(CGWindowListBackend::backendWithWindowList(nullptr));
    // A backend holding a null list answers an empty array, and this counts as success. An empty
    // list alone does not tell a caller that something failed; the status does.
    EXPECT_EQ(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)->count(), 0u);
    EXPECT_FALSE(lastDisplayServiceStatus(DisplayService::windowList).failed());
    // Elements that are not dictionaries are passed on.
    CGWindowListBackend::setCurrentBackend(
        CGWindowListBackend::backendWithWindowList(NSArray::arrayWithObjects({"text", entry(1, true)})));
    EXPECT_EQ(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)->count(), 2u);
  }
  // The second backend was set while the guard was in scope, and leaving the scope must still
  // bring the session's backend back.
  EXPECT_EQ(CGWindowListBackend::currentBackend(), CGWindowListBackend::sessionBackend());
}

TEST(CGWindowListX11, WithoutADisplayTheListIsEmptyAndTheStatusSaysWhy) {
  const char* old = std::getenv("DISPLAY");
  // The value is copied before the variable is removed, because the pointer from getenv need not
  // stay valid after unsetenv.
  std::string saved = old ? old : "";
  unsetenv("DISPLAY");
  EXPECT_EQ(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)->count(), 0u);
  auto status = lastDisplayServiceStatus(DisplayService::windowList);
  EXPECT_EQ(status.outcome, DisplayServiceOutcome::noDisplay);
  // rfind with position 0 finds the text only at the very start, so this checks the beginning of
  // the message and leaves the rest free.
  EXPECT_EQ(status.message.rfind("no display (", 0), 0u) << status.message;
  // The first name is well formed, with a display number from 4000 to 4999 taken from the process
  // id, where no server is expected. The second cannot be parsed as a display at all. Both must
  // end as unreachable.
  for (const std::string& display : {":" + std::to_string(4000 + getpid() % 1000), std::string("no display name")}) {
    ScopedDisplay unreachable(display);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)->count(), 0u);
    // The failure is to be told through the status alone, with nothing printed to stderr.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    status = lastDisplayServiceStatus(DisplayService::windowList);
    EXPECT_EQ(status.outcome, DisplayServiceOutcome::unreachable) << display;
    EXPECT_NE(status.message.find(display), std::string::npos) << status.message;
  }
  // Puts the variable back for later tests in this process. If it was not set at first, it stays
  // unset.
  if (old) setenv("DISPLAY", saved.c_str(), 1);
}

// A behaviour of the fake display, the outcome it must lead to, and a piece of text the status
// message must contain.
struct HostileCase {
  zrkeel::testing::HostileBehaviour behaviour;
  DisplayServiceOutcome outcome;
  const char* said;
};

// A display that accepts and never answers, one that answers the setup and then
// nothing, and one that hangs up after the setup: each costs at most its bound.
TEST(CGWindowListX11, AHostileDisplayGivesTheEmptyListWithinTheBound) {
  using zrkeel::testing::HostileBehaviour;
  // The outcome depends on how far the connection came: without an answer to the setup the display
  // is unreachable, and after a completed setup the connection counts as lost.
  const HostileCase cases[] = {
      {HostileBehaviour::silent, DisplayServiceOutcome::unreachable, "no answer within 2 s"},
      {HostileBehaviour::setupThenSilent, DisplayServiceOutcome::connectionLost, "stopped answering"},
      {HostileBehaviour::setupThenHangUp, DisplayServiceOutcome::connectionLost, "was lost"},
  };
  for (const auto& c : cases) {
    zrkeel::testing::HostileDisplay display(c.behaviour);
    ASSERT_TRUE(display.listening());
    ScopedDisplay hostile(display.display());
    // The steady clock is used because it does not jump when the system time is changed.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)->count(), 0u);
    // The limit leaves 1.5 s above the 2 s that the message names, for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
    auto status = lastDisplayServiceStatus(DisplayService::windowList);
    EXPECT_EQ(status.outcome, c.outcome) << status.message;
    EXPECT_NE(status.message.find(c.said), std::string::npos) << status.message;
  }
}

TEST(CGWindowListX11, AStoppedServerGivesTheEmptyListWithinTheBound) {
  zrkeel::testing::XvfbServer server;
  ASSERT_TRUE(server.running()) << server.error();
  ScopedDisplay stopped(server.display());
  // A stopped process keeps its listening socket, so the system can still accept the connection
  // while no setup answer comes. This is why the outcome is unreachable and not a lost connection.
  server.pause();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)->count(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
  EXPECT_EQ(lastDisplayServiceStatus(DisplayService::windowList).outcome, DisplayServiceOutcome::unreachable);
  server.resume();
  // The same call works again after the server resumes, so the earlier failure does not stick and
  // the status is replaced by the new result.
  EXPECT_EQ(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)->count(), 0u);  // no windows, but an answer
  EXPECT_FALSE(lastDisplayServiceStatus(DisplayService::windowList).failed());
}

// ---------------------------------------------------------------------------------------
// On a real X server.

std::shared_ptr<NSDictionary> find(const std::shared_ptr<NSArray>& list, xcb_window_t window) {
  // Compares the full 64-bit number and answers null when the window is not listed, which the
  // tests use to check for absence too.
  for (const NSAny& e : *list) {
    auto d = e.asDictionary();
    auto n = d ? d->objectForKey(kCGWindowNumber).asNumber() : nullptr;
    if (n && n->unsignedLongLongValue() == window) return d;
  }
  return nullptr;
}

// X window ids have 32 bits, so the narrowing keeps a real id whole. An entry without a number
// becomes 0, which is no window's id.
std::vector<xcb_window_t> ids(const std::shared_ptr<NSArray>& list) {
  std::vector<xcb_window_t> out;
  for (auto n : numbers(list)) out.push_back(static_cast<xcb_window_t>(n));
  return out;
}

// Keeps a window without a name (no value) apart from one whose name is the empty string, as the
// tests expect different answers for them.
std::optional<std::string> name(const std::shared_ptr<NSDictionary>& d) {
  const NSString* s = d->objectForKey(kCGWindowName).asString();
  if (!s) return std::nullopt;
  return s->UTF8String();
}

double number(const std::shared_ptr<NSDictionary>& d, const std::string& key) {
  auto n = d->objectForKey(key).asNumber();
  // A missing key gives a number that no test expects, so the comparison fails and no null pointer
  // is followed.
  return n ? n->doubleValue() : -12345;
}

CGRect bounds(const std::shared_ptr<NSDictionary>& d) {
  // A failed read leaves the rectangle as it was, so absent or malformed bounds show up as these
  // negative values.
  CGRect r = CGRectMake(-1, -1, -1, -1);
  CGRectMakeWithDictionaryRepresentation(d->objectForKey(kCGWindowBounds).asDictionary(), &r);
  return r;
}

// The frame of a window as the X tools see it, in the entries' terms: its top-level
// ancestor's outer corner and its size with the border on both sides.
CGRect toolFrame(const std::string& display, xcb_window_t window) {
  // The tool reports the size without the border, which is therefore added twice: 200 by 100 with
  // a border of 3 becomes 206 by 106. Without geometry the null rectangle is returned.
  auto top = zrkeel::testing::xwininfoTopLevel(display, window);
  auto g = zrkeel::testing::xwininfoGeometry(display, top);
  if (!g) return CGRectNull;
  return CGRectMake(g->x, g->y, g->width + 2 * g->border, g->height + 2 * g->border);
}

// The windows of the normal layer, which a raise brings to the front of.
bool inFrontOfTheOtherNormalWindows(const std::vector<xcb_window_t>& order, xcb_window_t window,
                                    std::map<std::string, xcb_window_t> windows) {
  // Windows that are in another layer or not shown say nothing about a raise, so they are dropped.
  // The map is passed by value, and the caller's stays complete.
  for (const char* key : {"dock", "above", "desktop", "unmapped", "iconified"}) windows.erase(key);
  // Walks from the front, and whichever comes first decides: the window itself or another one from
  // the map. Ids that are not in the map, such as those of another process, are passed over.
  for (xcb_window_t id : order) {
    if (id == window) return true;
    for (const auto& [key, other] : windows) {
      if (other == id) return false;
    }
  }
  return false;
}

// The compound text Xlib writes for 日本語.
const std::string kCompoundJapanese = "\x1b\x24\x28\x42\x46\x7c\x4b\x5c\x38\x6c";

// Runs each test twice, without a window manager and with one, as the parameter says. The fixture
// owns the desktop and its client connection, so every test starts with a new desktop.
class WindowListOnX : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    desktop_ = std::make_unique<XTestDesktop>(GetParam());
    // A fatal failure here keeps the test body from running, so the tests can take a working
    // desktop for granted.
    ASSERT_TRUE(desktop_->ready()) << desktop_->error();
  }

  XTestClient& x() { return desktop_->client(); }

  // Makes the windows, waits until the manager (if any) has them, and answers their ids.
  std::map<std::string, xcb_window_t> makeWindows() {
    std::map<std::string, xcb_window_t> w;
    // Creates the window and files its id under a key, by which the tests look it up later.
    auto make = [&](const std::string& key, TestWindow spec) { w[key] = x().create(spec); };
    TestWindow named;
    // Both names are set to different texts, so the test can tell which property was read.
    named.netName = "Ünïcode ✓ name";
    named.name = "fallback";
    make("named", named);
    TestWindow unnamed;
    unnamed.x = 240;
    make("unnamed", unnamed);
    TestWindow latin1;
    // A single byte 0xE9 is é in Latin-1 but is not valid UTF-8 here. The next name holds the two
    // UTF-8 bytes of ï in the same kind of property, so the reader has to tell the two encodings
    // apart.
    latin1.name = "caf\xe9";
    latin1.y = 150;
    make("latin1", latin1);
    TestWindow utf8InString;
    utf8InString.name = "na\xc3\xafve";
    make("utf8InString", utf8InString);
    TestWindow compound;
    compound.name = kCompoundJapanese;
    compound.nameType = "COMPOUND_TEXT";
    make("compound", compound);
    TestWindow empty;
    // The property exists with no text in it, unlike the unnamed window, which has no such
    // property.
    empty.netName = "";
    make("emptyName", empty);
    TestWindow translucent;
    translucent.opacity = 0x80000000u;
    make("translucent", translucent);
    TestWindow transparent;
    transparent.opacity = 0;
    make("transparent", transparent);
    TestWindow noPid;
    // Without its own process id property this window's owner must be found another way. Its
    // uncommon place and size are compared exactly in the bounds checks.
    noPid.setPid = false;
    noPid.x = 400;
    noPid.y = 300;
    noPid.width = 123;
    noPid.height = 45;
    make("noPid", noPid);
    TestWindow bordered;
    bordered.border = 3;
    bordered.x = 600;
    bordered.y = 20;
    make("bordered", bordered);
    TestWindow dock;
    dock.types = {"_NET_WM_WINDOW_TYPE_DOCK"};
    dock.y = 900;
    make("dock", dock);
    TestWindow above;
    above.states = {"_NET_WM_STATE_ABOVE"};
    make("above", above);
    TestWindow desktopType;
    desktopType.types = {"_NET_WM_WINDOW_TYPE_DESKTOP"};
    make("desktop", desktopType);
    TestWindow unmapped;
    unmapped.map = false;
    unmapped.netName = "unmapped";
    make("unmapped", unmapped);
    TestWindow iconified;
    iconified.netName = "iconified";
    // With a manager the window is mapped first and iconified by request later. Without one it is
    // never mapped and just gets the state property.
    iconified.map = desktop_->managed();
    make("iconified", iconified);

    std::vector<xcb_window_t> mapped;
    for (auto& [key, id] : w) {
      // These two are kept out of the common wait: one is never mapped, and the other is mapped
      // only under a manager and is waited for below.
      if (key != "unmapped" && key != "iconified") mapped.push_back(id);
    }
    EXPECT_TRUE(desktop_->waitUntilManaged(mapped));
    if (desktop_->managed()) {
      // The request to iconify is for the manager to carry out, so the window must be managed
      // before it is sent.
      EXPECT_TRUE(desktop_->waitUntilManaged({w["iconified"]}));
      x().iconify(w["iconified"]);
      // The manager acts in its own time, so the test polls until WM_STATE holds 3, the iconic
      // state. Listing earlier could still find the window on screen.
      EXPECT_TRUE(zrkeel::testing::waitUntil([&] {
        auto state = x().property32(w["iconified"], "WM_STATE");
        return !state.empty() && state[0] == 3;
      }));
    } else {
      x().setIconicState(w["iconified"]);  // what a manager would have done
    }
    return w;
  }

  // The list and the tools' order read while nothing moved.
  std::pair<std::shared_ptr<NSArray>, std::vector<xcb_window_t>> listedWithToolOrder() {
    // The order is read before and after the listing, and if it changed between them the three
    // reads are repeated. After the sixth attempt the last pair is returned as it is, and the
    // caller's comparison decides.
    for (int attempt = 0;; ++attempt) {
      auto before = desktop_->toolOrder();
      auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
      auto after = desktop_->toolOrder();
      if (before == after || attempt == 5) return {list, after};
    }
  }

  std::unique_ptr<XTestDesktop> desktop_;
};

TEST_P(WindowListOnX, ListsTheWindowsFrontToBackAsTheXToolsDo) {
  auto w = makeWindows();
  // Windows of a second process, one with a process id property and one without, so the list has
  // to cover more than the test's own connection.
  XTestProcess other(desktop_->display(), {TestWindow{}, [] {
                                             TestWindow t;
                                             t.setPid = false;
                                             return t;
                                           }()});
  ASSERT_TRUE(other.running());
  ASSERT_TRUE(desktop_->waitUntilManaged(other.windows()));

  // Used before and after the raise, so both orders get the same checks. It returns the ids for
  // the test of the front position.
  auto check = [&] {
    auto [list, order] = listedWithToolOrder();
    auto listed = ids(list);
    if (desktop_->managed()) {
      EXPECT_EQ(listed, order);  // exactly the manager's stacking list, reversed
    } else {
      // xwininfo lists every child of the root; the list keeps those that are mapped or
      // carry WM_STATE, in the same order.
      std::vector<xcb_window_t> expected;
      // The iconified window is unmapped too, but it carries WM_STATE and stays in the expected
      // list. Only the window called unmapped has neither.
      for (xcb_window_t id : order) {
        if (id != w["unmapped"]) expected.push_back(id);
      }
      EXPECT_EQ(listed, expected);
    }
    // Looks at presence by key, so a failure names the window that is missing or should not be
    // there.
    for (auto& [key, id] : w) EXPECT_EQ(find(list, id) != nullptr, key != "unmapped") << key;
    for (xcb_window_t id : other.windows()) EXPECT_NE(find(list, id), nullptr);
    return listed;
  };
  auto first = check();
  // Raising a window moves it to the front (through the manager when there is one).
  ASSERT_FALSE(inFrontOfTheOtherNormalWindows(first, w["latin1"], w));
  x().raise(w["latin1"]);
  // The raise is awaited through the X tool and not through the list under test. A wrong list then
  // fails in the check that follows and does not look like a slow manager.
  ASSERT_TRUE(zrkeel::testing::waitUntil(
      [&] { return inFrontOfTheOtherNormalWindows(desktop_->toolOrder(), w["latin1"], w); }));
  auto second = check();
  EXPECT_TRUE(inFrontOfTheOtherNormalWindows(second, w["latin1"], w));
}

TEST_P(WindowListOnX, EntriesHoldTheWindowsProperties) {
  auto w = makeWindows();
  XTestProcess other(desktop_->display(), {[] {
                                             TestWindow t;
                                             t.netName = "other with pid";
                                             return t;
                                           }(),
                                           [] {
                                             TestWindow t;
                                             t.netName = "other without pid";
                                             t.setPid = false;
                                             return t;
                                           }()});
  ASSERT_TRUE(other.running());
  ASSERT_TRUE(desktop_->waitUntilManaged(other.windows()));
  auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
  // On a missing window this records the failure and hands back an empty dictionary, so the checks
  // that use it fail one by one without following a null pointer.
  auto get = [&](const std::string& key) {
    auto d = find(list, w[key]);
    EXPECT_NE(d, nullptr) << key;
    return d ? d : NSDictionary::dictionary();
  };

  // Names by their properties and types; a window without a name has no key.
  EXPECT_EQ(name(get("named")), "Ünïcode ✓ name");
  EXPECT_EQ(name(get("unnamed")), std::nullopt);
  EXPECT_EQ(name(get("latin1")), "café");
  EXPECT_EQ(name(get("utf8InString")), "naïve");
  EXPECT_EQ(name(get("compound")), "日本語");
  EXPECT_EQ(name(get("emptyName")), "");
  EXPECT_EQ(name(get("iconified")), "iconified");

  // Process ids: _NET_WM_PID, else the X-Resource extension's client.
  const double self = getpid();
  // noPid belongs to this process but does not say so in a property, so its answer has to come
  // from the server's knowledge of the client.
  for (const char* key : {"named", "unnamed", "noPid", "translucent"}) EXPECT_EQ(number(get(key), kCGWindowOwnerPID), self) << key;
  EXPECT_EQ(number(find(list, other.windows()[0]), kCGWindowOwnerPID), other.pid());
  EXPECT_EQ(number(find(list, other.windows()[1]), kCGWindowOwnerPID), other.pid());
  // If both ids were equal, the checks above could not tell the two owners apart.
  EXPECT_NE(other.pid(), getpid());

  // Alpha: 1 when unset, else the opacity over 0xFFFFFFFF.
  EXPECT_EQ(number(get("named"), kCGWindowAlpha), 1.0);
  // 0x80000000 is 2147483648, and divided by 4294967295 it is slightly more than one half, so
  // comparing with 0.5 would be wrong.
  EXPECT_DOUBLE_EQ(number(get("translucent"), kCGWindowAlpha), 2147483648.0 / 4294967295.0);
  EXPECT_EQ(number(get("transparent"), kCGWindowAlpha), 0.0);

  // On screen: mapped and not iconic.
  EXPECT_EQ(number(get("named"), kCGWindowIsOnscreen), 1.0);
  EXPECT_EQ(number(get("iconified"), kCGWindowIsOnscreen), 0.0);
  // number() would accept an integer 1 as well, so the kind is checked separately to make sure a
  // boolean is stored.
  EXPECT_EQ(get("named")->objectForKey(kCGWindowIsOnscreen).asNumber()->kind(), NSNumber::Kind::Bool);

  // Layers from the type and the state.
  EXPECT_EQ(number(get("named"), kCGWindowLayer), 0.0);
  EXPECT_EQ(number(get("dock"), kCGWindowLayer), kCGDockWindowLevel);
  EXPECT_EQ(number(get("desktop"), kCGWindowLayer), kCGDesktopWindowLevel);
  EXPECT_EQ(number(get("above"), kCGWindowLayer), kCGFloatingWindowLevel);

  // Bounds: of the frame (the top-level ancestor) when there is one, border included.
  for (const char* key : {"named", "noPid", "bordered", "dock"}) {
    // The expected frame comes from the X tool, since under a manager the place and size of the
    // frame are the manager's choice.
    CGRect expected = toolFrame(desktop_->display(), w[key]);
    EXPECT_EQ(bounds(get(key)), expected) << key;
  }
  if (desktop_->managed()) {
    // The frame holds the client and its title bar.
    auto client = zrkeel::testing::xwininfoGeometry(desktop_->display(), w["noPid"]);
    ASSERT_TRUE(client);
    CGRect frame = bounds(get("noPid"));
    // Under a manager the client's corner must lie within the listed bounds, and the height must
    // exceed the 45 that the client asked for.
    EXPECT_TRUE(CGRectContainsPoint(frame, CGPointMake(client->x, client->y)));
    EXPECT_GT(frame.size.height, 45);
  } else {
    // Without a manager the window is its own top level and keeps what it asked for. The bordered
    // one grows by 2 x 3 each way, from 200 by 100 to 206 by 106.
    EXPECT_EQ(bounds(get("noPid")), CGRectMake(400, 300, 123, 45));
    EXPECT_EQ(bounds(get("bordered")), CGRectMake(600, 20, 206, 106));
  }

  // Every entry has the keys that every window has.
  for (const NSAny& e : *list) {
    auto d = e.asDictionary();
    ASSERT_NE(d, nullptr);
    // The name is not among these keys, because a window without one has no such entry.
    for (const auto& key : {kCGWindowNumber, kCGWindowBounds, kCGWindowIsOnscreen, kCGWindowAlpha, kCGWindowLayer})
      EXPECT_FALSE(d->objectForKey(key).isNil()) << key;
  }
}

TEST_P(WindowListOnX, OptionsSelectAmongRealWindows) {
  auto w = makeWindows();
  auto all = ids(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0));
  auto onscreen = ids(CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, 0));
  EXPECT_EQ(std::count(onscreen.begin(), onscreen.end(), w["iconified"]), 0);
  // Exactly one window is lost, which also shows that the option does not drop windows that are
  // merely covered by others.
  EXPECT_EQ(onscreen.size() + 1, all.size());  // all but the iconified window

  auto position = std::find(all.begin(), all.end(), w["latin1"]);
  ASSERT_NE(position, all.end());
  std::vector<xcb_window_t> expectedBelow;
  // The list runs front to back, so what follows the window is below it. The iconified window is
  // skipped, as the option takes only windows on screen.
  for (auto it = position + 1; it != all.end(); ++it) {
    if (*it != w["iconified"]) expectedBelow.push_back(*it);
  }
  EXPECT_EQ(ids(CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenBelowWindow, w["latin1"])), expectedBelow);
  // Asking for one window by its id finds it although it is off screen.
  EXPECT_EQ(ids(CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, w["iconified"])),
            (std::vector<xcb_window_t>{w["iconified"]}));
  auto withoutDesktop = ids(CGWindowListCopyWindowInfo(kCGWindowListExcludeDesktopElements, 0));
  EXPECT_EQ(std::count(withoutDesktop.begin(), withoutDesktop.end(), w["desktop"]), 0);
  // Only the window of desktop type is in the desktop's layer, so the list is shorter by one.
  EXPECT_EQ(withoutDesktop.size() + 1, all.size());
}

TEST_P(WindowListOnX, AWindowDestroyedWhileListedIsLeftOut) {
  auto w = makeWindows();
  XTestProcess other(desktop_->display(), {TestWindow{}});
  ASSERT_TRUE(other.running());
  ASSERT_TRUE(desktop_->waitUntilManaged(other.windows()));
  xcb_window_t doomed = w["named"];
  std::vector<xcb_window_t> seen;
  zrkeel::platform::x11::WindowListHooks hooks;
  // Runs after the ids are collected and before the entries are complete, which makes the race
  // happen at a known point. The ids are saved to compare with the result.
  hooks.afterListing = [&](const std::vector<xcb_window_t>& windows) {
    seen = windows;
    x().destroy(doomed);  // over another connection, done when this returns
  };
  // The backend is built with the hook and called directly, so the current backend stays as it is.
  auto backend = zrkeel::platform::x11::makeWindowListBackend(hooks);
  ::testing::internal::CaptureStderr();
  auto list = backend->copyWindowList();
  // The server's error replies about the vanished window must not be printed.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(std::find(seen.begin(), seen.end(), doomed), seen.end());  // it was there when listed
  EXPECT_EQ(find(list, doomed), nullptr);
  // One entry fewer than was seen: the destroyed window costs its own entry and no other.
  EXPECT_EQ(list->count() + 1, seen.size());
  EXPECT_NE(find(list, other.windows()[0]), nullptr);
}

// The server going away, or stopping, between the steps of a listing: the list is
// empty and the status says the connection was lost.
TEST(WindowListInterrupted, ByTheServerDyingOrStoppingTheListIsEmptyAndTheStatusSaysSo) {
  // One round with a server that crashes and one with a server that only stops. Both end in the
  // same outcome, and the message tells them apart.
  for (bool dies : {true, false}) {
    zrkeel::testing::XvfbServer server;
    ASSERT_TRUE(server.running()) << server.error();
    ScopedDisplay display(server.display());
    std::vector<xcb_window_t> made;
    {
      XTestClient client(server.display());
      ASSERT_TRUE(client.connected());
      for (int i = 0; i < 50; ++i) made.push_back(client.create(TestWindow{}));
      // The windows outlive the client only while it is connected: list them now.
      zrkeel::platform::x11::WindowListHooks hooks;
      // The windows have been listed when this runs, so the connection was good at first and fails
      // in the middle of the work.
      hooks.afterListing = [&](const std::vector<xcb_window_t>&) { dies ? server.crash() : server.pause(); };
      auto backend = zrkeel::platform::x11::makeWindowListBackend(hooks);
      // Installing the backend lets the public call run through it, so the status can be checked
      // together with the empty list.
      InstalledWindowList installed(backend);
      auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)->count(), 0u);
      // A stopped server sends nothing and closes nothing, so only a time limit can end this wait.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
      auto status = lastDisplayServiceStatus(DisplayService::windowList);
      EXPECT_EQ(status.outcome, DisplayServiceOutcome::connectionLost) << status.message;
      EXPECT_NE(status.message.find(dies ? "was lost" : "stopped answering"), std::string::npos) << status.message;
      server.resume();
    }
  }
}

TEST_P(WindowListOnX, WindowsComingAndGoingNeverBreakTheList) {
  makeWindows();
  // Another process makes and destroys windows as fast as it can meanwhile.
  pid_t churn = fork();
  // The child opens a connection of its own. Using the inherited one would mix its requests with
  // the parent's on the same socket.
  if (churn == 0) {
    XTestClient client(desktop_->display());
    // The child also stops by itself when the server goes away, so it cannot run on for long
    // without the parent.
    for (int i = 0; i < 100000 && client.connected(); ++i) {
      TestWindow t;
      t.netName = "churn";
      xcb_window_t id = client.create(t);
      client.destroy(id);
    }
    // Leaves without running destructors or exit handlers, which belong to the parent and could
    // take down the desktop that both use.
    _exit(0);
  }
  ASSERT_GT(churn, 0);
  ::testing::internal::CaptureStderr();
  // Forty listings against the constant change give windows many chances to vanish halfway. No
  // count is checked, since it differs from run to run; the entries that are listed must be
  // complete.
  for (int i = 0; i < 40; ++i) {
    auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0);
    for (const NSAny& e : *list) {
      auto d = e.asDictionary();
      ASSERT_NE(d, nullptr);
      EXPECT_FALSE(d->objectForKey(kCGWindowNumber).isNil());
      EXPECT_FALSE(d->objectForKey(kCGWindowBounds).isNil());
    }
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The child may still be in its loop, so it is killed and then waited for, which leaves no
  // zombie process behind.
  kill(churn, SIGKILL);
  waitpid(churn, nullptr, 0);
}

// Without a manager: frames left by one, and the properties of a manager that is gone.
class WindowListWithoutManager : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop_.ready()) << desktop_.error(); }

  // The properties a live manager keeps: a check window that names itself, named on the
  // root, and the stacking list (bottom to top). Answers the check window.
  xcb_window_t pretendManager(const std::vector<std::uint32_t>& stacking) {
    // The check window is not mapped, so it does not appear in the lists that the tests compare.
    auto& x = desktop_.client();
    TestWindow checkWindow;
    checkWindow.map = false;
    xcb_window_t check = x.create(checkWindow);
    // The property on the window holds the window's own id. When the window is destroyed this goes
    // with it, while the root's property stays, and that difference marks a manager that is gone.
    x.setProperty(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, &check, 1);
    x.setProperty(x.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", 32, stacking.data(),
                  static_cast<std::uint32_t>(stacking.size()));
    x.setProperty(x.root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, &check, 1);
    // The listing uses another connection, so the properties must have reached the server before
    // this returns.
    x.sync();
    return check;
  }

  XTestDesktop desktop_{false};
};

TEST_F(WindowListWithoutManager, AFramesClientStandsForTheFrame) {
  auto& x = desktop_.client();
  TestWindow frame;
  frame.x = 100;
  frame.y = 50;
  frame.width = 300;
  frame.height = 220;
  // The frame gets neither a process id nor a WM_STATE, so nothing but its position in the tree
  // and its contents mark it.
  frame.setPid = false;
  xcb_window_t frameId = x.create(frame);
  TestWindow decoration;  // a frame holds other windows too
  decoration.parent = frameId;
  decoration.width = 300;
  decoration.height = 20;
  decoration.x = decoration.y = 0;
  x.create(decoration);
  TestWindow client;
  client.parent = frameId;
  client.x = 0;
  client.y = 20;
  client.width = 300;
  client.height = 200;
  client.netName = "framed";
  xcb_window_t clientId = x.create(client);
  std::uint32_t normal[2] = {1, XCB_WINDOW_NONE};  // NormalState
  // WM_STATE on the child is what tells the client from the decoration beside it.
  x.setProperty(clientId, "WM_STATE", "WM_STATE", 32, normal, 2);
  x.sync();

  auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0);
  // One entry for three windows: the frame and the decoration are not listed under their own ids.
  EXPECT_EQ(ids(list), (std::vector<xcb_window_t>{clientId}));
  auto d = find(list, clientId);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(name(d), "framed");
  // The client itself sits at (100, 70) and is 200 high. The entry has the client's id and name
  // with the frame's rectangle.
  EXPECT_EQ(bounds(d), CGRectMake(100, 50, 300, 220));  // the frame's
  EXPECT_EQ(number(d, kCGWindowIsOnscreen), 1.0);
}

TEST_F(WindowListWithoutManager, TheListOfAManagerThatIsGoneIsNotUsed) {
  auto& x = desktop_.client();
  // b is created later and so lies above a. The stacking list names only a, which makes it visible
  // whether the answer came from that list or from the window tree.
  xcb_window_t a = x.create(TestWindow{}), b = x.create(TestWindow{});
  // A check window that names itself, as a live manager's does, and one that is gone.
  xcb_window_t check = pretendManager({a});
  EXPECT_EQ(ids(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)), (std::vector<xcb_window_t>{a}));
  // The root still names the check window and still has the stacking list. Only the check window
  // is gone, and the listing must turn to the tree and find both.
  x.destroy(check);
  EXPECT_EQ(ids(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)), (std::vector<xcb_window_t>{b, a}));
}

TEST_F(WindowListWithoutManager, AWindowNamedTwiceInTheStackingListIsListedOnce) {
  auto& x = desktop_.client();
  xcb_window_t a = x.create(TestWindow{}), b = x.create(TestWindow{});
  // Reversed, the list reads b, a, b, a. Keeping the first appearance of each id gives b, a.
  pretendManager({a, b, a, b});  // bottom to top: a, b, a again, b again
  EXPECT_EQ(ids(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)), (std::vector<xcb_window_t>{b, a}));
}

TEST(WindowListOnTwoScreens, ListsTheScreenThatTheDisplayNames) {
  zrkeel::testing::XvfbOptions options;
  // Two screens of one server, each with its own root window.
  options.serverArguments = {"-screen", "0", "640x480x24", "-screen", "1", "800x600x24"};
  zrkeel::testing::XvfbServer server(options);
  ASSERT_TRUE(server.running()) << server.error();
  xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(c));
  ASSERT_EQ(roots.rem, 2);
  // Steps on to screen 1, so that the window is made under the second root.
  xcb_screen_next(&roots);
  xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, roots.data->root, 20, 30, 100, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    roots.data->root_visual, 0, nullptr);
  xcb_map_window(c, window);
  // Asks for any reply and waits for it. Requests are handled in order, so the window exists and
  // is mapped once the reply is here. The reply belongs to the caller and is freed.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  {
    // The suffix picks the screen. The window must be listed for .1 and be absent for .0, although
    // both names reach the same server.
    ScopedDisplay second(server.display() + ".1");
    auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0);
    EXPECT_EQ(ids(list), (std::vector<xcb_window_t>{window}));
  }
  {
    ScopedDisplay first(server.display() + ".0");
    EXPECT_EQ(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, 0)->count(), 0u);
  }
  // Closing the connection destroys its window, so this comes after both listings.
  xcb_disconnect(c);
}

// The second argument gives the two runs readable names in the test output in place of their
// index.
INSTANTIATE_TEST_SUITE_P(WindowManager, WindowListOnX, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "openbox" : "none"; });

}  // namespace
