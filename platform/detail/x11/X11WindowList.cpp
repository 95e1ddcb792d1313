#include "platform/detail/x11/X11WindowList.h"

#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>

#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"
#include "platform/detail/DisplayServiceReport.h"
#include "platform/detail/x11/X11Connection.h"
#include "platform/detail/x11/X11WindowEntry.h"
#include "zrkeel/platform/foundation/NSNumber.h"

namespace zrkeel::platform::x11 {
namespace {


constexpr std::uint32_t kNameLimit = 1u << 18;  // in 32-bit units: names are cut at 1 MiB
constexpr std::uint32_t kListLimit = 1u << 16;  // windows in a client list, atoms in a type or state
constexpr int kFrameSearchDepth = 3;            // levels below a root child searched for WM_STATE
constexpr int kAncestorLimit = 16;              // levels above a managed window searched for the frame

// Waits for the reply of a request; an error (the window went away) sets failed and is
// freed here, so that it never reaches the event queue.
template <typename R, typename C>
Reply<R> collect(R* (*replyOf)(xcb_connection_t*, C, xcb_generic_error_t**), xcb_connection_t* c, C cookie,
                 bool& failed) {
  Reply<xcb_generic_error_t> error;
  Reply<R> reply(replyOf(c, cookie, outParam(error)));
  if (error || !reply) failed = true;
  return reply;
}

xcb_get_property_cookie_t requestProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, std::uint32_t longs) {
  return xcb_get_property(c, 0, window, property, type, 0, longs);
}

// One window of the list and what was learnt about it.
struct Window : WindowReplies {
  xcb_window_t frame = XCB_WINDOW_NONE;  // its top-level ancestor (itself when it is one); none while unknown
  bool failed = false;                   // it went away during the listing
};

class Listing {
 public:
  Listing(Connection& connection, const WindowListHooks& hooks)
      : connection_(connection), c_(connection.get()), hooks_(hooks) {}

  // The entries, front to back; empty when the connection broke (or the server stopped
  // answering) on the way.
  std::vector<NSAny> run() {
    root_ = screenRoot();
    xcb_prefetch_extension_data(c_, &xcb_res_id);
    auto treeCookie = xcb_query_tree(c_, root_);
    atoms_ = internAtoms(connection_, windowAtomNames());
    bool failed = false;
    auto tree = collect(xcb_query_tree_reply, c_, treeCookie, failed);
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    rootChildren_.insert(children, children + xcb_query_tree_children_length(tree.get()));

    // The manager's list, its windows' requests sent at once while the manager is being
    // confirmed alive; a list left behind by a manager that is gone is set aside.
    std::vector<Window> windows;
    bool managed = false;
    if (auto manager = managerList()) {
      windows = std::move(manager->windows);
      announce(windows);
      auto cookies = requestProperties(windows, true);
      if (managerAlive(*manager)) {
        managed = true;
        collectProperties(windows, cookies, true);
      } else {
        discardProperties(windows, cookies, true);
      }
    }
    if (!managed) {
      windows = standingWindows(tree.get());
      announce(windows);
      auto cookies = requestProperties(windows, false);
      collectProperties(windows, cookies, false);
    }
    findFrames(windows);
    readFramesAndOwners(windows);
    if (connection_.broken()) return {};

    std::vector<NSAny> entries;
    entries.reserve(windows.size());
    for (const auto& w : windows) {
      if (!w.failed) entries.emplace_back(windowEntry(w, atoms_));
    }
    return entries;
  }

 private:
  xcb_atom_t atom(WindowAtom a) const { return atoms_[a]; }

  // The replies to the batch just sent are due within the connection's bound.
  void answersDue() { connection_.expectAnswers(); }

  // The root of the screen that $DISPLAY names (":0.1" is the second), else the first.
  xcb_window_t screenRoot() const {
    int screen = 0;
    const char* display = std::getenv("DISPLAY");
    MallocPtr<char> host;
    int number = 0;
    if (display) xcb_parse_display(display, outParam(host), &number, &screen);
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen && roots.rem; ++i) xcb_screen_next(&roots);
    return roots.rem ? roots.data->root : defaultScreen(c_)->root;
  }

  struct ManagerList {
    std::vector<Window> windows;  // front to back
    xcb_window_t manager;
    xcb_get_property_cookie_t managerCheck;  // the check window's own check, not yet collected
  };

  // The stacking list of the manager named on the root, when there is one.
  std::optional<ManagerList> managerList() {
    auto checkCookie = requestProperty(c_, root_, atom(NET_SUPPORTING_WM_CHECK), XCB_ATOM_WINDOW, 1);
    auto stackingCookie = requestProperty(c_, root_, atom(NET_CLIENT_LIST_STACKING), XCB_ATOM_WINDOW, kListLimit);
    answersDue();
    bool failed = false;
    auto check = collect(xcb_get_property_reply, c_, checkCookie, failed);
    auto stacking = collect(xcb_get_property_reply, c_, stackingCookie, failed);
    auto manager = cardinal(check.get());
    if (!manager || !present(stacking.get())) return std::nullopt;
    ManagerList list{{}, *manager, requestProperty(c_, *manager, atom(NET_SUPPORTING_WM_CHECK), XCB_ATOM_WINDOW, 1)};
    auto ids = cardinals(stacking.get());
    std::set<xcb_window_t> listed;
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {  // it runs bottom to top
      // A window named twice is listed once, where it stands frontmost.
      if (*id == XCB_WINDOW_NONE || !listed.insert(*id).second) continue;
      Window w;
      w.client = *id;
      list.windows.push_back(std::move(w));
    }
    return list;
  }

  // A manager that went away leaves its properties behind but not its check window,
  // which names itself.
  bool managerAlive(const ManagerList& list) {
    answersDue();
    bool gone = false;
    auto confirmed = collect(xcb_get_property_reply, c_, list.managerCheck, gone);
    return !gone && cardinal(confirmed.get()) == list.manager;
  }

  void announce(const std::vector<Window>& windows) {
    if (!hooks_.afterListing) return;
    std::vector<xcb_window_t> ids;
    for (const auto& w : windows) ids.push_back(w.client);
    hooks_.afterListing(ids);
  }

  // The root's children that stand for windows, front to back, with their frames known
  // (and, where a child stands for itself, its attributes and WM_STATE).
  std::vector<Window> standingWindows(const xcb_query_tree_reply_t* tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    struct Cookies {
      xcb_get_window_attributes_cookie_t attributes;
      xcb_get_property_cookie_t state;
      xcb_query_tree_cookie_t tree;  // for the frame search, asked at once
    };
    std::vector<Cookies> cookies;
    cookies.reserve(count);
    for (int i = 0; i < count; ++i) {
      cookies.push_back({xcb_get_window_attributes(c_, children[i]),
                         requestProperty(c_, children[i], atom(WM_STATE), atom(WM_STATE), 2),
                         xcb_query_tree(c_, children[i])});
    }
    answersDue();
    // Replies are collected in the order the requests went out: xcb finds a reply read
    // ahead by walking those it holds from the oldest, so any other order costs a walk
    // per reply.
    struct Child {
      Window window;
      Reply<xcb_query_tree_reply_t> subtree;  // when it may be a frame
    };
    std::vector<Child> standing;  // back to front
    standing.reserve(count);
    for (int i = 0; i < count; ++i) {
      bool failed = false;
      auto attributes = collect(xcb_get_window_attributes_reply, c_, cookies[i].attributes, failed);
      auto state = collect(xcb_get_property_reply, c_, cookies[i].state, failed);
      auto subtree = collect(xcb_query_tree_reply, c_, cookies[i].tree, failed);
      if (failed) continue;
      bool hasState = present(state.get());
      bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED && attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
      if (!hasState && !mapped) continue;
      Child child;
      child.window.client = child.window.frame = children[i];
      child.window.attributes = std::move(attributes);
      child.window.wmState = std::move(state);
      if (!hasState && xcb_query_tree_children_length(subtree.get()) > 0) child.subtree = std::move(subtree);
      standing.push_back(std::move(child));
    }
    std::vector<Window> windows;
    windows.reserve(standing.size());
    std::vector<Search> frames;
    for (auto child = standing.rbegin(); child != standing.rend(); ++child) {  // front to back
      if (child->subtree) {
        const xcb_window_t* below = xcb_query_tree_children(child->subtree.get());
        frames.push_back({windows.size(), {below, below + xcb_query_tree_children_length(child->subtree.get())}});
      }
      windows.push_back(std::move(child->window));
    }
    findClientsInFrames(windows, std::move(frames));
    return windows;
  }

  // A frame's windows of one level, searched for the one with WM_STATE.
  struct Search {
    std::size_t index;  // into the windows
    std::vector<xcb_window_t> level;
  };

  // For each frame, the first window with WM_STATE below it, level by level.
  void findClientsInFrames(std::vector<Window>& windows, std::vector<Search> searches) {
    for (int depth = 1; !searches.empty(); ++depth) {
      std::vector<std::vector<xcb_get_property_cookie_t>> stateCookies;
      for (const auto& search : searches) {
        stateCookies.emplace_back();
        for (xcb_window_t w : search.level)
          stateCookies.back().push_back(requestProperty(c_, w, atom(WM_STATE), atom(WM_STATE), 2));
      }
      answersDue();
      std::vector<Search> unresolved;
      for (std::size_t k = 0; k < searches.size(); ++k) {
        xcb_window_t client = XCB_WINDOW_NONE;
        for (std::size_t j = 0; j < searches[k].level.size(); ++j) {
          bool failed = false;
          auto state = collect(xcb_get_property_reply, c_, stateCookies[k][j], failed);
          if (client == XCB_WINDOW_NONE && !failed && present(state.get())) client = searches[k].level[j];
        }
        if (client != XCB_WINDOW_NONE) {
          Window& w = windows[searches[k].index];
          w.client = client;
          w.attributes.reset();  // they were the frame's; the client's are read with its properties
          w.wmState.reset();
        } else if (depth < kFrameSearchDepth) {
          unresolved.push_back(std::move(searches[k]));
        }
      }
      // The next level: the children of this one, all requests first.
      std::vector<std::vector<xcb_query_tree_cookie_t>> treeCookies;
      for (const auto& search : unresolved) {
        treeCookies.emplace_back();
        for (xcb_window_t w : search.level) treeCookies.back().push_back(xcb_query_tree(c_, w));
      }
      answersDue();
      std::vector<Search> next;
      for (std::size_t k = 0; k < unresolved.size(); ++k) {
        Search deeper{unresolved[k].index, {}};
        for (auto cookie : treeCookies[k]) {
          bool failed = false;
          auto tree = collect(xcb_query_tree_reply, c_, cookie, failed);
          if (failed) continue;
          const xcb_window_t* children = xcb_query_tree_children(tree.get());
          deeper.level.insert(deeper.level.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        if (!deeper.level.empty()) next.push_back(std::move(deeper));
      }
      searches = std::move(next);
    }
  }

  struct PropertyCookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_query_tree_cookie_t tree;
    xcb_get_property_cookie_t pid, netName, name, opacity, type, state, wmState;
    bool attributesAsked = false;  // not when a root child's own are known
  };

  // Everything read from the windows themselves, sent in one batch.
  std::vector<PropertyCookies> requestProperties(const std::vector<Window>& windows, bool managed) {
    std::vector<PropertyCookies> cookies(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
      xcb_window_t w = windows[i].client;
      PropertyCookies& k = cookies[i];
      k.attributesAsked = windows[i].attributes == nullptr;
      if (k.attributesAsked) k.attributes = xcb_get_window_attributes(c_, w);
      if (managed) k.tree = xcb_query_tree(c_, w);
      k.pid = requestProperty(c_, w, atom(NET_WM_PID), XCB_ATOM_CARDINAL, 1);
      k.netName = requestProperty(c_, w, atom(NET_WM_NAME), XCB_GET_PROPERTY_TYPE_ANY, kNameLimit);
      k.name = requestProperty(c_, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kNameLimit);
      k.opacity = requestProperty(c_, w, atom(NET_WM_WINDOW_OPACITY), XCB_ATOM_CARDINAL, 1);
      k.type = requestProperty(c_, w, atom(NET_WM_WINDOW_TYPE), XCB_ATOM_ATOM, kListLimit);
      k.state = requestProperty(c_, w, atom(NET_WM_STATE), XCB_ATOM_ATOM, kListLimit);
      if (k.attributesAsked) k.wmState = requestProperty(c_, w, atom(WM_STATE), atom(WM_STATE), 2);
    }
    return cookies;
  }

  void collectProperties(std::vector<Window>& windows, std::vector<PropertyCookies>& cookies, bool managed) {
    answersDue();
    for (std::size_t i = 0; i < windows.size(); ++i) {
      Window& w = windows[i];
      PropertyCookies& k = cookies[i];
      bool& failed = w.failed;
      if (k.attributesAsked) w.attributes = collect(xcb_get_window_attributes_reply, c_, k.attributes, failed);
      if (managed) {
        auto tree = collect(xcb_query_tree_reply, c_, k.tree, failed);
        if (tree) {
          parents_[w.client] = tree->parent;
          // Mostly the parent is the frame, a child of the root.
          if (tree->parent == root_) {
            w.frame = w.client;
          } else if (rootChildren_.count(tree->parent)) {
            w.frame = tree->parent;
          }
        }
      }
      w.pid = collect(xcb_get_property_reply, c_, k.pid, failed);
      w.netName = collect(xcb_get_property_reply, c_, k.netName, failed);
      w.name = collect(xcb_get_property_reply, c_, k.name, failed);
      w.opacity = collect(xcb_get_property_reply, c_, k.opacity, failed);
      w.type = collect(xcb_get_property_reply, c_, k.type, failed);
      w.state = collect(xcb_get_property_reply, c_, k.state, failed);
      if (k.attributesAsked) w.wmState = collect(xcb_get_property_reply, c_, k.wmState, failed);
    }
  }

  void discardProperties(const std::vector<Window>& windows, const std::vector<PropertyCookies>& cookies, bool managed) {
    for (std::size_t i = 0; i < windows.size(); ++i) {
      const PropertyCookies& k = cookies[i];
      if (k.attributesAsked) xcb_discard_reply(c_, k.attributes.sequence);
      if (managed) xcb_discard_reply(c_, k.tree.sequence);
      for (auto cookie : {k.pid, k.netName, k.name, k.opacity, k.type, k.state}) xcb_discard_reply(c_, cookie.sequence);
      if (k.attributesAsked) xcb_discard_reply(c_, k.wmState.sequence);
    }
  }

  // A managed window's frame: its ancestor that is a child of the root, one level per
  // batch.
  void findFrames(std::vector<Window>& windows) {
    for (int level = 0; level < kAncestorLimit; ++level) {
      std::vector<std::pair<std::size_t, xcb_query_tree_cookie_t>> pending;
      for (std::size_t i = 0; i < windows.size(); ++i) {
        Window& w = windows[i];
        if (w.failed || w.frame != XCB_WINDOW_NONE) continue;
        auto parent = parents_.find(w.client);
        if (parent == parents_.end()) {
          w.failed = true;
          continue;
        }
        pending.emplace_back(i, xcb_query_tree(c_, parent->second));
      }
      if (pending.empty()) return;
      answersDue();
      for (auto [i, cookie] : pending) {
        Window& w = windows[i];
        bool failed = false;
        auto tree = collect(xcb_query_tree_reply, c_, cookie, failed);
        if (failed) {
          w.failed = true;
          continue;
        }
        if (tree->parent == root_ || rootChildren_.count(tree->parent)) {
          w.frame = tree->parent == root_ ? parents_[w.client] : tree->parent;
        } else {
          parents_[w.client] = tree->parent;  // climb one more level next time
        }
      }
    }
    for (auto& w : windows) {
      if (w.frame == XCB_WINDOW_NONE) w.failed = true;
    }
  }

  // The frames' geometry, and the owners of windows without _NET_WM_PID.
  void readFramesAndOwners(std::vector<Window>& windows) {
    answersDue();  // the extension's presence may take a round trip
    const xcb_query_extension_reply_t* resources = xcb_get_extension_data(c_, &xcb_res_id);
    const bool haveResources = resources && resources->present;
    struct Cookies {
      xcb_get_geometry_cookie_t geometry;
      std::optional<xcb_res_query_client_ids_cookie_t> owner;
    };
    std::vector<Cookies> cookies(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
      Window& w = windows[i];
      if (w.failed) continue;
      cookies[i].geometry = xcb_get_geometry(c_, w.frame);
      if (haveResources && !cardinal(w.pid.get()).value_or(0)) {
        xcb_res_client_id_spec_t spec{w.client, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookies[i].owner = xcb_res_query_client_ids(c_, 1, &spec);
      }
    }
    answersDue();
    for (std::size_t i = 0; i < windows.size(); ++i) {
      Window& w = windows[i];
      if (w.failed) continue;
      w.frameGeometry = collect(xcb_get_geometry_reply, c_, cookies[i].geometry, w.failed);
      if (cookies[i].owner) {
        bool unknown = false;  // an error here only means that the owner is not known
        auto reply = collect(xcb_res_query_client_ids_reply, c_, *cookies[i].owner, unknown);
        if (reply) {
          for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length >= 4)
              w.resourcePid = xcb_res_client_id_value_value(it.data)[0];
          }
        }
      }
    }
  }

  Connection& connection_;
  xcb_connection_t* c_;
  const WindowListHooks& hooks_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::vector<xcb_atom_t> atoms_;
  std::set<xcb_window_t> rootChildren_;
  std::map<xcb_window_t, xcb_window_t> parents_;  // of managed windows, as far up as known
};

class X11WindowList : public CGWindowListBackend {
 public:
  explicit X11WindowList(WindowListHooks hooks) : hooks_(std::move(hooks)) {}

  std::shared_ptr<NSArray> copyWindowList() override {
    ConnectFailure failure;
    auto connection = connectToDisplay(&failure);
    if (!connection) {
      reportDisplayService(DisplayService::windowList, failure.outcome, std::move(failure.message));
      return NSArray::array();
    }
    auto entries = Listing(*connection, hooks_).run();
    if (connection->broken()) {
      reportDisplayService(DisplayService::windowList, DisplayServiceOutcome::connectionLost,
                           connection->brokenMessage());
      return NSArray::array();
    }
    return NSArray::arrayWithObjects(std::move(entries));
  }

 private:
  WindowListHooks hooks_;
};

}  // namespace

std::shared_ptr<CGWindowListBackend> makeWindowListBackend(WindowListHooks hooks) {
  return std::make_shared<X11WindowList>(std::move(hooks));
}

}  // namespace zrkeel::platform::x11
