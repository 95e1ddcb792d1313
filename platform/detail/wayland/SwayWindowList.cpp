/*
 * Fetches sway's layout tree over its Unix socket and flattens it into window records, front to
 * back. swayWindows finds the path, has askSway send one request and read one reply on a fresh
 * socket, and passes the text to swayTreeWindows, which parses it and walks it with collect. The
 * socket is non-blocking and its waits share one deadline, so a silent peer ends in an absent
 * result.
 */
#include "platform/detail/wayland/SwayWindowList.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/detail/wayland/Connection.h"

namespace zrkeel::platform::wayland {
namespace {

using nlohmann::json;

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kGetTree = 4;
// A tree larger than this is not sway's.
constexpr std::uint32_t kReplyLimit = 64u << 20;

// Moves the whole buffer through the non-blocking socket before the deadline.
bool transfer(int fd, char* data, std::size_t size, bool sending, Clock::time_point deadline) {
  // Tries the call first and polls only on EAGAIN, so the deadline matters only while the socket
  // is not ready. A size of 0 succeeds at once, as an empty payload needs.
  for (std::size_t done = 0; done < size;) {
    ssize_t n = sending ? send(fd, data + done, size - done, MSG_NOSIGNAL) : recv(fd, data + done, size - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // On a receive, 0 means that the peer closed before the whole buffer arrived.
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    pollfd p{fd, static_cast<short>(sending ? POLLOUT : POLLIN), 0};
    if (poll(&p, 1, millisecondsUntil(deadline)) <= 0) return false;
  }
  return true;
}

std::optional<std::string> askSway(const std::string& path, std::uint32_t type, Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating null must fit too: with the 108 bytes Linux gives sun_path, the longest path
  // taken is 107.
  if (path.empty() || path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  // Closes the socket on each return below.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return std::nullopt;
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    // Writable only means that the connect has ended; SO_ERROR tells whether it succeeded.
    if (poll(&p, 1, millisecondsUntil(deadline)) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
        error != 0)
      return std::nullopt;
  }
  // A message: the magic, the payload's length and the type, in the host's byte order.
  char header[sizeof kMagic + 8];
  std::memcpy(header, kMagic, sizeof kMagic);
  std::uint32_t length = 0;
  std::memcpy(header + sizeof kMagic, &length, 4);
  std::memcpy(header + sizeof kMagic + 4, &type, 4);
  // The request has no payload, so the 14 bytes of the header (6 + 4 + 4) are all of it. The same
  // buffer then takes the reply's header.
  if (!transfer(fd, header, sizeof header, true, deadline)) return std::nullopt;
  if (!transfer(fd, header, sizeof header, false, deadline)) return std::nullopt;
  std::uint32_t replyType = 0;
  std::memcpy(&length, header + sizeof kMagic, 4);
  std::memcpy(&replyType, header + sizeof kMagic + 4, 4);
  // Checked before the allocation below, so that a bad length cannot ask for up to 4 GiB.
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || replyType != type || length > kReplyLimit) return std::nullopt;
  std::string payload(length, '\0');
  if (!transfer(fd, payload.data(), payload.size(), false, deadline)) return std::nullopt;
  return payload;
}

const json* member(const json& node, const char* key) {
  auto found = node.find(key);
  return found == node.end() ? nullptr : &*found;
}

template <typename T>
std::optional<T> numberOf(const json& node, const char* key) {
  const json* value = member(node, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<T>();
}

std::optional<CGRect> rectOf(const json& node, const char* key) {
  const json* rect = member(node, key);
  if (!rect || !rect->is_object()) return std::nullopt;
  auto x = numberOf<double>(*rect, "x"), y = numberOf<double>(*rect, "y");
  auto w = numberOf<double>(*rect, "width"), h = numberOf<double>(*rect, "height");
  if (!x || !y || !w || !h) return std::nullopt;
  return CGRectMake(*x, *y, *w, *h);
}

WindowRecord recordOf(const json& view) {
  WindowRecord r;
  // An id outside 0 to 4294967295 leaves the number absent rather than wrapped.
  if (auto id = numberOf<std::int64_t>(view, "id"); id && *id >= 0 && *id <= UINT32_MAX)
    r.number = static_cast<std::uint32_t>(*id);
  if (auto pid = numberOf<std::int64_t>(view, "pid"); pid && *pid > 0 && *pid <= INT32_MAX)
    r.pid = static_cast<std::int32_t>(*pid);
  if (const json* name = member(view, "name"); name && name->is_string()) r.name = name->get<std::string>();
  if (auto rect = rectOf(view, "rect")) {
    // A rect at y 30, height 570, with a title bar 30 high becomes y 0, height 600.
    if (auto title = rectOf(view, "deco_rect"); title && title->size.height > 0) {
      rect->origin.y -= title->size.height;
      rect->size.height += title->size.height;
    }
    r.bounds = rect;
  }
  if (const json* visible = member(view, "visible"); visible && visible->is_boolean()) r.onscreen = visible->get<bool>();
  return r;
}

// The node's children, those its focus array names first, in that order.
std::vector<const json*> childrenByFocus(const json& node) {
  std::vector<const json*> children;
  for (const char* key : {"nodes", "floating_nodes"}) {
    if (const json* list = member(node, key); list && list->is_array())
      for (const json& child : *list)
        if (child.is_object()) children.push_back(&child);
  }
  std::vector<std::int64_t> focus;
  if (const json* order = member(node, "focus"); order && order->is_array())
    for (const json& id : *order)
      if (id.is_number_integer()) focus.push_back(id.get<std::int64_t>());
  // The position in the focus array; a child it does not name, or one without an id, gets
  // focus.size() and so sorts last. With children 5, 6, 7 and focus [7, 5] the ranks are 1, 2, 0
  // and the order is 7, 5, 6.
  auto rank = [&focus](const json* child) {
    auto id = numberOf<std::int64_t>(*child, "id");
    auto found = id ? std::find(focus.begin(), focus.end(), *id) : focus.end();
    return static_cast<std::size_t>(found - focus.begin());
  };
  // Stable, so that children of equal rank keep tree order, those from nodes before those from
  // floating_nodes.
  std::stable_sort(children.begin(), children.end(), [&](const json* a, const json* b) { return rank(a) < rank(b); });
  return children;
}

// Goes depth first: the windows below the first-focused child all come before those of the next,
// which gives the front-to-back order. A childless node without a pid adds nothing.
void collect(const json& node, std::vector<WindowRecord>& windows, int depth) {
  if (depth > 64) return;  // no real tree is this deep
  auto children = childrenByFocus(node);
  if (children.empty() && member(node, "pid")) {
    windows.push_back(recordOf(node));
    return;
  }
  for (const json* child : children) collect(*child, windows, depth + 1);
}

}  // namespace

std::string swaySocketPath() {
  const char* path = std::getenv("SWAYSOCK");
  return path && *path ? path : "";
}

std::optional<std::vector<WindowRecord>> swayTreeWindows(const std::string& text) {
  // With exceptions turned off, malformed text gives a discarded value instead of a throw.
  json tree = json::parse(text, nullptr, false);
  if (tree.is_discarded() || !tree.is_object() || !member(tree, "nodes")) return std::nullopt;
  // A tree without views gives an empty list, not an absent one.
  std::vector<WindowRecord> windows;
  collect(tree, windows, 0);
  return windows;
}

std::optional<std::vector<WindowRecord>> swayWindows() {
  std::string path = swaySocketPath();
  if (path.empty()) return std::nullopt;
  auto reply = askSway(path, kGetTree, answerDeadline());
  if (!reply) return std::nullopt;
  try {
    return swayTreeWindows(*reply);
  } catch (const std::exception&) {
    return std::nullopt;  // out of memory, or a number of the wrong kind
  }
}

}  // namespace zrkeel::platform::wayland
