// The window list of a desktop with 50, 500 and 2,000 windows, on an Xvfb server of the
// benchmark's own (without a window manager, and with openbox): ZRCGWindow::windowInformation
// beside `xwininfo -root -children` run as a process, and beside a bare xcb program that
// reads the same properties of the same windows and keeps them in plain structs. Before
// timing, the library's records are checked against the bare program's answers.
//
// Every run of each contender opens its own connection, as a program listing the windows
// once would; BM_BareXcbHeldConnection shows what the connection itself costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/XTestClient.h"
#include "zrkeel/ZRCGWindow.h"

// Passed to posix_spawnp so that xwininfo gets this process's environment, $DISPLAY included.
extern char** environ;

namespace {

using zrkeel::testing::TestWindow;
using zrkeel::testing::XTestDesktop;

// A desktop of named windows of this process (a fifth translucent, a tenth without
// _NET_WM_PID), made once per manager setting and count; one server at a time, whose
// display is $DISPLAY.
XTestDesktop& desktop(bool windowManager, int count) {
  static std::pair<bool, int> made{false, -1};
  static std::unique_ptr<XTestDesktop> current;
  if (made != std::make_pair(windowManager, count)) {
    // Ends the old server before the next starts; assigning alone would build the new desktop
    // while the old one still lived.
    current.reset();
    current = std::make_unique<XTestDesktop>(windowManager);
    // Recorded before the readiness test, so a desktop that failed is handed back as it is on
    // later calls instead of being started again.
    made = {windowManager, count};
    if (!current->ready()) return *current;
    std::vector<xcb_window_t> ids;
    for (int i = 0; i < count; ++i) {
      TestWindow t;
      // Spreads the windows by wrapping: window 30 lands at x = 1110 % 1000 = 110 and y = 1590 %
      // 800 = 790.
      t.x = (i * 37) % 1000;
      t.y = (i * 53) % 800;
      t.netName = "window " + std::to_string(i) + " — ünïcode";
      t.name = "window " + std::to_string(i);
      // 0xC0000000 is about three quarters of the full 0xFFFFFFFF. Windows 0, 10, 20 and so on are
      // both translucent and without a pid.
      if (i % 5 == 0) t.opacity = 0xC0000000u;
      t.setPid = i % 10 != 0;
      ids.push_back(current->client().create(t));
    }
    current->waitUntilManaged(ids);
  }
  return *current;
}

// ---------------------------------------------------------------------------------------
// The bare xcb program: the same atoms, the same lists and the same properties, every
// request of a step sent before the first reply is awaited.

struct BareWindow {
  xcb_window_t id = 0;
  std::uint32_t pid = 0;
  std::string name;
  std::int16_t x = 0, y = 0;
  std::uint16_t width = 0, height = 0;
  bool viewable = false, iconic = false;
  std::uint32_t opacity = 0xFFFFFFFFu;
  std::vector<xcb_atom_t> types, states;
};

// Frees a reply, which xcb allocates with malloc, at the end of its scope. A null reply is fine,
// as free ignores it. Not to be copied, since both copies would free the same pointer.
template <typename T>
struct Owned {
  T* p = nullptr;
  ~Owned() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p; }
};

// An absent property comes back as a reply with format 0, so it takes the fallback just as a
// failed request or an empty value does.
std::uint32_t first32(const xcb_get_property_reply_t* r, std::uint32_t fallback) {
  if (!r || r->format != 32 || xcb_get_property_value_length(r) < 4) return fallback;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
}

// Works in rounds, because each needs answers from the one before: atoms and the root's children,
// the root's properties, the properties of each window, then frame geometry and missing pids. Each
// round sends its requests first, so its waiting is near one round trip rather than one per
// window.
std::vector<BareWindow> bareList(xcb_connection_t* c) {
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // Asks for the extension early, so that xcb_get_extension_data below finds the answer instead of
  // waiting a round trip for it.
  xcb_prefetch_extension_data(c, &xcb_res_id);
  const char* names[] = {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING", "_NET_WM_PID", "_NET_WM_NAME",
                         "WM_STATE", "_NET_WM_WINDOW_OPACITY", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                         "_NET_WM_STATE_HIDDEN"};
  constexpr int kAtoms = sizeof names / sizeof names[0];
  xcb_intern_atom_cookie_t atomCookies[kAtoms];
  // The 0 lets the server create a name it does not know yet, so a missing atom is not the sign of
  // a missing window manager; that is read from the root's properties.
  for (int i = 0; i < kAtoms; ++i)
    atomCookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  auto treeCookie = xcb_query_tree(c, root);
  xcb_atom_t a[kAtoms];
  for (int i = 0; i < kAtoms; ++i) {
    Owned<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(c, atomCookies[i], nullptr)};
    a[i] = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  Owned<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, treeCookie, nullptr)};
  auto check = xcb_get_property(c, 0, root, a[0], XCB_ATOM_WINDOW, 0, 1);
  // Property lengths are asked for in 4-byte units: 1 << 16 allows 65,536 windows, or 262,144
  // bytes.
  auto stacking = xcb_get_property(c, 0, root, a[1], XCB_ATOM_WINDOW, 0, 1 << 16);
  Owned<xcb_get_property_reply_t> checkReply{xcb_get_property_reply(c, check, nullptr)};
  Owned<xcb_get_property_reply_t> stackingReply{xcb_get_property_reply(c, stacking, nullptr)};

  std::vector<xcb_window_t> ids;
  const bool managed = checkReply && checkReply->type != XCB_ATOM_NONE && stackingReply &&
                       stackingReply->type != XCB_ATOM_NONE;
  if (managed) {
    auto* v = static_cast<const xcb_window_t*>(xcb_get_property_value(stackingReply.p));
    // The value length is in bytes, 4 to a window id: 200 bytes are 50 windows.
    ids.assign(v, v + xcb_get_property_value_length(stackingReply.p) / 4);
  } else if (tree) {
    // The mapped children of the root (the benchmark's windows carry no frames).
    auto* children = xcb_query_tree_children(tree.p);
    int n = xcb_query_tree_children_length(tree.p);
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = 0; i < n; ++i) cookies.push_back(xcb_get_window_attributes(c, children[i]));
    for (int i = 0; i < n; ++i) {
      Owned<xcb_get_window_attributes_reply_t> r{xcb_get_window_attributes_reply(c, cookies[i], nullptr)};
      if (r && r->map_state != XCB_MAP_STATE_UNMAPPED) ids.push_back(children[i]);
    }
  }

  // The order of the members must match the aggregate initialisation below, where WM_STATE (a[4])
  // comes last, after a[7]. The property cookies share one type, so a swap would compile and mix
  // up the values.
  struct Cookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_query_tree_cookie_t tree;
    xcb_get_property_cookie_t pid, netName, name, opacity, type, state, wmState;
  };
  std::vector<Cookies> cookies(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    xcb_window_t w = ids[i];
    cookies[i] = {xcb_get_window_attributes(c, w),
                  xcb_query_tree(c, w),
                  xcb_get_property(c, 0, w, a[2], XCB_ATOM_CARDINAL, 0, 1),
                  xcb_get_property(c, 0, w, a[3], XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 18),
                  xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 18),
                  xcb_get_property(c, 0, w, a[5], XCB_ATOM_CARDINAL, 0, 1),
                  xcb_get_property(c, 0, w, a[6], XCB_ATOM_ATOM, 0, 1 << 16),
                  xcb_get_property(c, 0, w, a[7], XCB_ATOM_ATOM, 0, 1 << 16),
                  xcb_get_property(c, 0, w, a[4], a[4], 0, 2)};
  }
  std::vector<BareWindow> windows(ids.size());
  std::vector<xcb_window_t> frames(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    BareWindow& w = windows[i];
    w.id = ids[i];
    Owned<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(c, cookies[i].attributes, nullptr)};
    Owned<xcb_query_tree_reply_t> parent{xcb_query_tree_reply(c, cookies[i].tree, nullptr)};
    Owned<xcb_get_property_reply_t> pid{xcb_get_property_reply(c, cookies[i].pid, nullptr)};
    Owned<xcb_get_property_reply_t> netName{xcb_get_property_reply(c, cookies[i].netName, nullptr)};
    Owned<xcb_get_property_reply_t> name{xcb_get_property_reply(c, cookies[i].name, nullptr)};
    Owned<xcb_get_property_reply_t> opacity{xcb_get_property_reply(c, cookies[i].opacity, nullptr)};
    Owned<xcb_get_property_reply_t> type{xcb_get_property_reply(c, cookies[i].type, nullptr)};
    Owned<xcb_get_property_reply_t> state{xcb_get_property_reply(c, cookies[i].state, nullptr)};
    Owned<xcb_get_property_reply_t> wmState{xcb_get_property_reply(c, cookies[i].wmState, nullptr)};
    w.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    // A client whose parent is not the root has been reparented, and the parent is taken as its
    // frame. Without a reply the window stands for its own frame.
    frames[i] = parent && parent->parent != root ? parent->parent : w.id;
    w.pid = first32(pid.p, 0);
    // _NET_WM_NAME wins when it exists, even if empty; WM_NAME is the fallback.
    const xcb_get_property_reply_t* text = netName && netName->type != XCB_ATOM_NONE ? netName.p : name.p;
    if (text) w.name.assign(static_cast<const char*>(xcb_get_property_value(text)), xcb_get_property_value_length(text));
    w.opacity = first32(opacity.p, 0xFFFFFFFFu);
    if (type && type->format == 32) {
      auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(type.p));
      w.types.assign(v, v + xcb_get_property_value_length(type.p) / 4);
    }
    if (state && state->format == 32) {
      auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.p));
      w.states.assign(v, v + xcb_get_property_value_length(state.p) / 4);
    }
    // 3 is IconicState in WM_STATE. A window also counts as iconic when _NET_WM_STATE_HIDDEN
    // (a[8]) is among its states.
    w.iconic = first32(wmState.p, 0) == 3;
    for (xcb_atom_t s : w.states) w.iconic = w.iconic || s == a[8];
  }
  // The frames' geometry (openbox's frames are the clients' parents) and the owners of
  // the windows without _NET_WM_PID.
  const bool resources = xcb_get_extension_data(c, &xcb_res_id)->present;
  std::vector<xcb_get_geometry_cookie_t> geometry(ids.size());
  std::vector<std::pair<std::size_t, xcb_res_query_client_ids_cookie_t>> owners;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    geometry[i] = xcb_get_geometry(c, frames[i]);
    // A pid of 0 means none was read. The index is kept with the cookie because only some windows
    // have such a request: 0, 10, 20 and so on among the benchmark's own.
    if (!windows[i].pid && resources) {
      xcb_res_client_id_spec_t spec{ids[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
      owners.emplace_back(i, xcb_res_query_client_ids(c, 1, &spec));
    }
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Owned<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, geometry[i], nullptr)};
    if (!g) continue;
    windows[i].x = g->x;
    windows[i].y = g->y;
    // X reports the size inside the border, while x and y are the border's outer corner, so only
    // the size is corrected: 200 wide with a border of 2 becomes 204.
    windows[i].width = static_cast<std::uint16_t>(g->width + 2 * g->border_width);
    windows[i].height = static_cast<std::uint16_t>(g->height + 2 * g->border_width);
  }
  for (auto [i, cookie] : owners) {
    Owned<xcb_res_query_client_ids_reply_t> r{xcb_res_query_client_ids_reply(c, cookie, nullptr)};
    if (!r) continue;
    for (auto it = xcb_res_query_client_ids_ids_iterator(r.p); it.rem; xcb_res_client_id_value_next(&it)) {
      if (it.data->length >= 4) windows[i].pid = *xcb_res_client_id_value_value(it.data);
    }
  }
  // X lists both the root's children and _NET_CLIENT_LIST_STACKING from the bottom up, hence the
  // reversal.
  return std::vector<BareWindow>(windows.rbegin(), windows.rend());  // front to back
}

// Whether the library's records say what the bare program read, window by window.
std::string compareWithBareProgram() {
  auto records = ZRCGWindow::windowInformation();
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto bare = bareList(c);
  xcb_disconnect(c);
  if (records.size() != bare.size())
    return "the library lists " + std::to_string(records.size()) + " windows, the bare program " + std::to_string(bare.size());
  for (std::size_t i = 0; i < bare.size(); ++i) {
    const auto& r = *records[i];
    const BareWindow& b = bare[i];
    CGRect f = r.windowFrame();
    // The numbers are compared exactly, alpha included: 0xC0000000 / 4294967295.0 is a little over
    // 0.75, and full opacity is exactly 1. Both lists must also agree in order, since records are
    // matched by position.
    bool same = r.windowNumber()->unsignedIntValue() == b.id && r.pid()->unsignedIntValue() == b.pid &&
                r.windowName() == b.name && f.origin.x == b.x && f.origin.y == b.y && f.size.width == b.width &&
                f.size.height == b.height && r.isOnscreen() == (b.viewable && !b.iconic) &&
                r.windowAlpha()->doubleValue() == (b.opacity == 0xFFFFFFFFu ? 1.0 : b.opacity / 4294967295.0);
    if (!same) return "window " + std::to_string(i) + " differs from the bare program's";
  }
  return {};
}

void setUp(benchmark::State& state) {
  auto& d = desktop(state.range(0) != 0, static_cast<int>(state.range(1)));
  if (!d.ready()) return state.SkipWithError(d.error().c_str());
  // The benchmark library may call a function several times to settle the iteration count; the
  // comparison runs once per desktop and its result, a message or the empty string for agreement,
  // is reused by every benchmark of that desktop.
  static std::map<std::pair<int64_t, int64_t>, std::string> checked;
  auto key = std::make_pair(state.range(0), state.range(1));
  if (!checked.count(key)) checked[key] = compareWithBareProgram();
  // An error set here makes the caller's timed loop run no iterations.
  if (!checked[key].empty()) state.SkipWithError(checked[key].c_str());
}

void BM_WindowInformation(benchmark::State& state) {
  setUp(state);
  std::size_t listed = 0;
  for (auto _ : state) {
    auto records = ZRCGWindow::windowInformation();
    listed = records.size();
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["windows"] = static_cast<double>(listed);
}

void BM_BareXcb(benchmark::State& state) {
  setUp(state);
  std::size_t listed = 0;
  for (auto _ : state) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto windows = bareList(c);
    listed = windows.size();
    benchmark::DoNotOptimize(windows.data());
    xcb_disconnect(c);
  }
  state.counters["windows"] = static_cast<double>(listed);
}

// The connection is opened before the loop, so the gap to BM_BareXcb is the connection's setup
// plus what xcb caches on it, such as the extension data.
void BM_BareXcbHeldConnection(benchmark::State& state) {
  setUp(state);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  for (auto _ : state) {
    auto windows = bareList(c);
    benchmark::DoNotOptimize(windows.data());
  }
  xcb_disconnect(c);
}

void BM_XwininfoProcess(benchmark::State& state) {
  setUp(state);
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output to /dev/null, so that writing to a terminal is not timed.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char program[] = "xwininfo", root[] = "-root", children[] = "-children";
    char* argv[] = {program, root, children, nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot run xwininfo");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waits for the child's end, so that an iteration covers its whole run and leaves no zombie
    // behind.
    waitpid(pid, &status, 0);
  }
}

// Arguments: 0 without a window manager, 1 with openbox; the number of windows. The runs
// of one desktop come together, so that each is made once.
#define WINDOW_LIST_BENCHMARKS(manager, count)                                                                    \
  BENCHMARK(BM_WindowInformation)->Args({manager, count})->Unit(benchmark::kMicrosecond)->UseRealTime();         \
  BENCHMARK(BM_BareXcb)->Args({manager, count})->Unit(benchmark::kMicrosecond)->UseRealTime();                   \
  BENCHMARK(BM_BareXcbHeldConnection)->Args({manager, count})->Unit(benchmark::kMicrosecond)->UseRealTime();     \
  BENCHMARK(BM_XwininfoProcess)->Args({manager, count})->Unit(benchmark::kMicrosecond)->UseRealTime();

// Five uses of four benchmarks each register 20. Real time is used because much of the work is
// done in the X server or a child process, which this process's CPU time leaves out.
WINDOW_LIST_BENCHMARKS(0, 50)
WINDOW_LIST_BENCHMARKS(0, 500)
WINDOW_LIST_BENCHMARKS(0, 2000)
// openbox takes longer than the desktop's wait (ten seconds) to manage 2,000 windows.
WINDOW_LIST_BENCHMARKS(1, 50)
WINDOW_LIST_BENCHMARKS(1, 500)

}  // namespace

BENCHMARK_MAIN();
