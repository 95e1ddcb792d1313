/*
 * Drives an X server from tests and reads its state back. XTestClient creates and changes windows
 * over its own xcb connection, XTestProcess does so from a forked child so that the windows belong
 * to another process, and the xwininfo and xprop helpers ask outside programs what the server
 * holds. XTestDesktop joins these: it starts a server, connects a client and, with a window
 * manager, uses a probe window to make sure that requests are handled. Creating or changing a
 * window ends in sync(), because xcb buffers requests and readers on other connections would
 * otherwise miss them.
 */
#include "tests/support/XTestClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace zrkeel::testing {
namespace {

// Owns a reply from xcb, which the caller has to free. A null reply is fine, since free ignores
// null.
template <typename T>
struct Freed {
  T* p;
  ~Freed() { std::free(p); }
};

// Goes on after a partial write and gives up on an error, in which case the reader sees fewer
// bytes than expected.
void writeAll(int fd, const void* data, std::size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// The pattern's first group must hold the hex digits without "0x": "200001" becomes 2097153.
std::vector<xcb_window_t> hexIds(const std::string& text, const std::regex& pattern) {
  std::vector<xcb_window_t> ids;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    ids.push_back(static_cast<xcb_window_t>(std::stoul((*it)[1].str(), nullptr, 16)));
  return ids;
}

}  // namespace

XTestClient::XTestClient(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    // xcb_connect returns an object even when it fails, and that object has to be released too.
    xcb_disconnect(c);
    return;
  }
  connection_ = c;
  root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

XTestClient::~XTestClient() {
  if (connection_) xcb_disconnect(connection_);
}

// The 0 asks the server to create the atom if it does not exist yet. The call waits for the reply,
// and an error gives XCB_ATOM_NONE.
xcb_atom_t XTestClient::atom(const std::string& name) {
  auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data());
  Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(connection_, cookie, nullptr)};
  return reply.p ? reply.p->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// elements counts items of format bits, not bytes: 18 elements of format 32 are 72 bytes.
void XTestClient::setProperty(xcb_window_t window, const std::string& property, const std::string& type,
                              std::uint8_t format, const void* data, std::uint32_t elements) {
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), atom(type), format, elements, data);
}

xcb_window_t XTestClient::create(const TestWindow& w) {
  xcb_window_t id = xcb_generate_id(connection_);
  auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  std::uint32_t values[] = {screen->white_pixel};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, w.parent == XCB_WINDOW_NONE ? root_ : w.parent, static_cast<std::int16_t>(w.x),
                    static_cast<std::int16_t>(w.y), static_cast<std::uint16_t>(w.width),
                    static_cast<std::uint16_t>(w.height), static_cast<std::uint16_t>(w.border),
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
  // WM_NORMAL_HINTS: USPosition | USSize, so that a manager keeps the place.
  std::uint32_t hints[18] = {1 | 2, static_cast<std::uint32_t>(w.x), static_cast<std::uint32_t>(w.y), w.width, w.height};
  // The flags 1 | 2 mark the position and size words as set; the words not listed above are zero.
  setProperty(id, "WM_NORMAL_HINTS", "WM_SIZE_HINTS", 32, hints, 18);
  if (w.netName) setProperty(id, "_NET_WM_NAME", "UTF8_STRING", 8, w.netName->data(), static_cast<std::uint32_t>(w.netName->size()));
  if (w.name) setProperty(id, "WM_NAME", w.nameType, 8, w.name->data(), static_cast<std::uint32_t>(w.name->size()));
  if (w.opacity) setProperty(id, "_NET_WM_WINDOW_OPACITY", "CARDINAL", 32, &*w.opacity, 1);
  if (w.setPid) {
    // This is the calling process, so a window made inside XTestProcess carries the child's id.
    std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    setProperty(id, "_NET_WM_PID", "CARDINAL", 32, &pid, 1);
  }
  std::vector<xcb_atom_t> types, states;
  for (const auto& t : w.types) types.push_back(atom(t));
  for (const auto& s : w.states) states.push_back(atom(s));
  if (!types.empty()) setProperty(id, "_NET_WM_WINDOW_TYPE", "ATOM", 32, types.data(), static_cast<std::uint32_t>(types.size()));
  if (!states.empty()) setProperty(id, "_NET_WM_STATE", "ATOM", 32, states.data(), static_cast<std::uint32_t>(states.size()));
  // Mapping comes after the properties, so that a window manager finds names, types and states in
  // place when it first looks at the window.
  if (w.map) xcb_map_window(connection_, id);
  sync();
  return id;
}

void XTestClient::map(xcb_window_t window) {
  xcb_map_window(connection_, window);
  sync();
}

void XTestClient::unmap(xcb_window_t window) {
  xcb_unmap_window(connection_, window);
  sync();
}

void XTestClient::destroy(xcb_window_t window) {
  xcb_destroy_window(connection_, window);
  sync();
}

void XTestClient::raise(xcb_window_t window) {
  // Without a sibling in the request, the window goes to the top of its whole stack.
  std::uint32_t mode = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
  sync();
}

// Asks the window manager to iconify: the message goes to the root window with the event masks a
// manager listens on. Without a manager nothing acts on it; setIconicState writes the resulting
// property directly instead.
void XTestClient::iconify(xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom("WM_CHANGE_STATE");
  event.data.data32[0] = 3;  // IconicState
  xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  sync();
}

void XTestClient::setIconicState(xcb_window_t window) {
  // The first word is IconicState, the second the icon window, here none.
  std::uint32_t state[2] = {3, XCB_WINDOW_NONE};
  setProperty(window, "WM_STATE", "WM_STATE", 32, state, 2);
  sync();
}

// The server handles one connection's requests in order, so the reply to this harmless query shows
// that the earlier ones have been processed. Asking for the reply also flushes the buffer.
void XTestClient::sync() {
  Freed<xcb_get_input_focus_reply_t> reply{
      xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)};
}

std::vector<std::uint32_t> XTestClient::property32(xcb_window_t window, const std::string& property) {
  // The limit of 1024 counts 32-bit units, so at most 1024 values come back.
  auto cookie = xcb_get_property(connection_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
  Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection_, cookie, nullptr)};
  // A property that is not set has format 0 and gives an empty list, just as a failed request
  // does.
  if (!reply.p || reply.p->format != 32) return {};
  auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.p));
  // The length is in bytes: 12 bytes are 3 values.
  return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.p) / 4);
}

// Two pipes tie the processes together: the child sends its window ids through report, then blocks
// on stay, so its windows last until the parent closes the other end.
XTestProcess::XTestProcess(const std::string& display, const std::vector<TestWindow>& windows)
    : expected_(windows.size()) {
  int report[2], stay[2];
  if (pipe(report) != 0) return;
  if (pipe(stay) != 0) {
    close(report[0]);
    close(report[1]);
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The child: only xcb and plain system calls, then _exit.
    close(report[0]);
    // If the child kept its own copy of the write end, its read below would not see the end of
    // file.
    close(stay[1]);
    {
      // The inner scope disconnects the client before _exit, which runs no destructors.
      XTestClient client(display);
      if (client.connected()) {
        for (const auto& w : windows) {
          xcb_window_t id = client.create(w);
          writeAll(report[1], &id, sizeof id);
        }
      }
      close(report[1]);
      char byte;
      while (read(stay[0], &byte, 1) > 0) {
      }
    }
    _exit(0);
  }
  // Without this the read loop could hang: when the child fails to connect or dies early, end of
  // file comes only once no write end is left open.
  close(report[1]);
  close(stay[0]);
  if (pid < 0) {
    close(report[0]);
    close(stay[1]);
    return;
  }
  pid_ = pid;
  stay_ = stay[1];
  xcb_window_t id;
  // Ends early at end of file, so windows_ may hold fewer ids than expected_.
  while (windows_.size() < expected_ && read(report[0], &id, sizeof id) == static_cast<ssize_t>(sizeof id))
    windows_.push_back(id);
  close(report[0]);
}

XTestProcess::~XTestProcess() {
  // Must come before the wait: closing the pipe is what lets the child leave its read, and waitpid
  // would otherwise block for good.
  if (stay_ >= 0) close(stay_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

std::optional<std::string> commandOutput(std::vector<std::string> argv, const std::string& display) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  ChildSetup setup;
  setup.output.fd = out[1];
  setup.environment = {"DISPLAY=" + display};
  const pid_t pid = startChild(argv, setup);
  // While the parent held this end, the read loop would not reach end of file.
  close(out[1]);
  std::string text;
  if (pid > 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  if (pid <= 0) return std::nullopt;
  int status = 0;
  // Waits only after the output has been read to its end; a child blocked on a full pipe would not
  // exit.
  waitpid(pid, &status, 0);
  // A failed command gives nullopt, which callers can tell from a command that printed nothing.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

std::vector<xcb_window_t> xwininfoRootChildren(const std::string& display) {
  auto text = commandOutput({"xwininfo", "-root", "-children"}, display);
  if (!text) return {};
  // The children follow "N children:", one per line: "     0x200001 "name": ...".
  auto start = text->find("children:");
  if (start == std::string::npos) return {};
  std::string children = text->substr(start);
  // The id must be the first thing on its line, so hex numbers inside window names are not taken.
  // The root and parent ids come before "children:" and are already cut off.
  return hexIds(children, std::regex(R"(\n\s+0x([0-9a-fA-F]+))"));
}

std::vector<xcb_window_t> xpropClientListStacking(const std::string& display) {
  auto text = commandOutput({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}, display);
  if (!text) return {};
  return hexIds(*text, std::regex(R"(0x([0-9a-fA-F]+))"));
}

namespace {

std::string hexId(xcb_window_t window) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", window);
  return text;
}

// Reads the number after the first occurrence of the label; strtol skips the blanks and, in base
// 16, a leading "0x". A label without digits after it gives 0, not nullopt.
std::optional<long> field(const std::string& text, const std::string& label, int base = 10) {
  auto at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  return std::strtol(text.c_str() + at + label.size(), nullptr, base);
}

}  // namespace

std::optional<XwininfoGeometry> xwininfoGeometry(const std::string& display, xcb_window_t window) {
  auto text = commandOutput({"xwininfo", "-id", hexId(window)}, display);
  if (!text) return std::nullopt;
  auto x = field(*text, "Absolute upper-left X:"), y = field(*text, "Absolute upper-left Y:");
  auto width = field(*text, "Width:"), height = field(*text, "Height:"), border = field(*text, "Border width:");
  if (!x || !y || !width || !height || !border) return std::nullopt;
  return XwininfoGeometry{static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*width),
                          static_cast<int>(*height), static_cast<int>(*border)};
}

XTestDesktop::XTestDesktop(bool windowManager)
    : windowManager_(windowManager), server_([&] {
        XvfbOptions options;
        options.windowManager = windowManager;
        return options;
      }()) {
  // Leaves client_ null when the server does not run.
  if (!server_.running()) return;
  scopedDisplay_ = std::make_unique<ScopedDisplay>(server_.display());
  client_ = std::make_unique<XTestClient>(server_.display());
  if (!windowManager || !client_->connected()) return;
  // openbox announces itself a moment before it handles requests, and a window mapped in
  // that moment is never managed: map a probe until the manager takes it.
  TestWindow probe;
  probe.map = false;
  xcb_window_t window = client_->create(probe);
  bool live = false;
  // At most 20 tries of 500 ms each, about 10 seconds in all.
  for (int attempt = 0; attempt < 20 && !live; ++attempt) {
    client_->map(window);
    live = waitUntil([&] { return isManaged({window}); }, std::chrono::milliseconds(500));
    // Mapping a window that is already mapped does nothing in X, so it is unmapped to make the
    // next try a new request.
    if (!live) client_->unmap(window);
  }
  client_->destroy(window);
  // Waits for the probe to leave the manager's list, so that tests do not find it there. Dropping
  // the client marks a desktop whose manager never got ready.
  if (!live || !waitUntil([&] { return !isManaged({window}); })) client_.reset();
}

// True when the manager's list holds each of the windows, and so also for an empty list of
// windows.
bool XTestDesktop::isManaged(const std::vector<xcb_window_t>& windows) {
  auto managed = client_->property32(client_->root(), "_NET_CLIENT_LIST_STACKING");
  for (xcb_window_t w : windows) {
    if (std::find(managed.begin(), managed.end(), w) == managed.end()) return false;
  }
  return true;
}

bool XTestDesktop::waitUntilManaged(const std::vector<xcb_window_t>& windows) {
  // Without a manager nobody keeps the list, and waiting for it could only time out.
  if (!windowManager_) return true;
  return waitUntil([&] { return isManaged(windows); });
}

std::vector<xcb_window_t> XTestDesktop::toolOrder() {
  if (!windowManager_) return xwininfoRootChildren(server_.display());
  auto stacking = xpropClientListStacking(server_.display());
  // The property runs from bottom to top while xwininfo prints the topmost child first; turning it
  // round puts the topmost window first in both cases.
  return std::vector<xcb_window_t>(stacking.rbegin(), stacking.rend());
}

// Climbs from parent to parent until the parent is the root. For a window that a manager has put
// into a frame, the answer is the outermost frame. The climb stops after 32 levels with
// XCB_WINDOW_NONE, as it does when xwininfo fails.
xcb_window_t xwininfoTopLevel(const std::string& display, xcb_window_t window) {
  for (int level = 0; level < 32; ++level) {
    auto text = commandOutput({"xwininfo", "-id", hexId(window), "-tree"}, display);
    if (!text) return XCB_WINDOW_NONE;
    auto root = field(*text, "Root window id: ", 16), parent = field(*text, "Parent window id: ", 16);
    if (!root || !parent) return XCB_WINDOW_NONE;
    if (*parent == *root) return window;
    window = static_cast<xcb_window_t>(*parent);
  }
  return XCB_WINDOW_NONE;
}

}  // namespace zrkeel::testing
