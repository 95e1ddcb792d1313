#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbServer.h"

// X clients of the tests' own: windows made over xcb with the properties a test asks for,
// in this process or in a second one, and the X tools' view of the display.
namespace zrkeel::testing {

struct TestWindow {
  int x = 10, y = 10;
  unsigned width = 200, height = 100, border = 0;
  std::optional<std::string> netName;     // _NET_WM_NAME, as UTF8_STRING
  std::optional<std::string> name;        // WM_NAME, these bytes
  std::string nameType = "STRING";        // the type of WM_NAME
  std::optional<std::uint32_t> opacity;   // _NET_WM_WINDOW_OPACITY
  bool setPid = true;                     // _NET_WM_PID of the process that makes it
  std::vector<std::string> types;         // _NET_WM_WINDOW_TYPE
  std::vector<std::string> states;        // _NET_WM_STATE, set before it is mapped
  bool map = true;
  xcb_window_t parent = XCB_WINDOW_NONE;  // the root when none
};

// A connection to the display and the windows made through it.
class XTestClient {
 public:
  explicit XTestClient(const std::string& display);
  ~XTestClient();
  XTestClient(const XTestClient&) = delete;
  XTestClient& operator=(const XTestClient&) = delete;

  bool connected() const { return connection_ != nullptr; }
  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }
  xcb_atom_t atom(const std::string& name);

  // Makes the window (with WM_NORMAL_HINTS asking for its position and size), sets the
  // properties and maps it when asked; waits until the server has done it all.
  xcb_window_t create(const TestWindow& window);
  void setProperty(xcb_window_t window, const std::string& property, const std::string& type, std::uint8_t format,
                   const void* data, std::uint32_t elements);
  void map(xcb_window_t window);
  void unmap(xcb_window_t window);
  void destroy(xcb_window_t window);
  // Stacks the window above all its siblings.
  void raise(xcb_window_t window);
  // Asks the window manager to iconify the window (ICCCM WM_CHANGE_STATE to the root).
  void iconify(xcb_window_t window);
  // Marks the window iconic as a manager would (WM_STATE IconicState).
  void setIconicState(xcb_window_t window);
  // A round trip: everything sent before has been done by the server.
  void sync();
  // The 32-bit values of a property (empty when it is not set).
  std::vector<std::uint32_t> property32(xcb_window_t window, const std::string& property);

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

// A second process with windows of its own: a child of this one (forked) that makes the
// windows over its own connection, reports them, and stays until the object goes.
class XTestProcess {
 public:
  XTestProcess(const std::string& display, const std::vector<TestWindow>& windows);
  ~XTestProcess();
  XTestProcess(const XTestProcess&) = delete;
  XTestProcess& operator=(const XTestProcess&) = delete;

  bool running() const { return pid_ > 0 && windows_.size() == expected_; }
  pid_t pid() const { return pid_; }
  const std::vector<xcb_window_t>& windows() const { return windows_; }

 private:
  pid_t pid_ = -1;
  int stay_ = -1;  // the child exits when this pipe closes
  std::size_t expected_ = 0;
  std::vector<xcb_window_t> windows_;
};

// What the program printed on standard output, run with DISPLAY set; nothing when it could
// not run or did not exit with 0.
std::optional<std::string> commandOutput(std::vector<std::string> argv, const std::string& display);

// The root's children as `xwininfo -root -children` lists them (top to bottom).
std::vector<xcb_window_t> xwininfoRootChildren(const std::string& display);
// The manager's _NET_CLIENT_LIST_STACKING as `xprop -root` reads it (bottom to top).
std::vector<xcb_window_t> xpropClientListStacking(const std::string& display);

// A window's place as `xwininfo -id` reports it: the absolute position of the outer
// corner of its border, its inside size and its border width.
struct XwininfoGeometry {
  int x = 0, y = 0, width = 0, height = 0, border = 0;
};
std::optional<XwininfoGeometry> xwininfoGeometry(const std::string& display, xcb_window_t window);
// The window's ancestor that is a child of the root (itself when it is one), as
// `xwininfo -tree` reports the parents; none when xwininfo fails.
xcb_window_t xwininfoTopLevel(const std::string& display, xcb_window_t window);

// An Xvfb server of the test's own, with or without openbox, set as $DISPLAY for the
// object's life, and a client connected to it.
class XTestDesktop {
 public:
  explicit XTestDesktop(bool windowManager);
  XTestDesktop(const XTestDesktop&) = delete;
  XTestDesktop& operator=(const XTestDesktop&) = delete;

  // Whether the server, the manager when asked for, and the client are up; else why not.
  bool ready() const { return client_ && client_->connected(); }
  std::string error() const {
    return server_.running() ? "cannot connect to " + server_.display() + " or no manager there" : server_.error();
  }
  const std::string& display() const { return server_.display(); }
  bool managed() const { return windowManager_; }
  XTestClient& client() { return *client_; }

  // With a manager, waits until it manages every one of the windows; without one there
  // is nothing to wait for.
  bool waitUntilManaged(const std::vector<xcb_window_t>& windows);
  // The windows front to back as the X tools see them: `xwininfo -root -children` without
  // a manager, the manager's stacking list from `xprop` reversed with one.
  std::vector<xcb_window_t> toolOrder();

 private:
  bool isManaged(const std::vector<xcb_window_t>& windows);

  bool windowManager_;
  XvfbServer server_;
  std::unique_ptr<ScopedDisplay> scopedDisplay_;
  std::unique_ptr<XTestClient> client_;
};

}  // namespace zrkeel::testing
