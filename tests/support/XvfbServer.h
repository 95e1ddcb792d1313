#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// An Xvfb server of the test's own on a free display number, optionally with the
// openbox window manager, stopped by its process id when the object goes.
namespace zrkeel::testing {

struct XvfbOptions {
  // Arguments for the server after the display, for example {"-screen", "0", "1280x1024x24"}.
  std::vector<std::string> serverArguments{"-screen", "0", "1280x1024x24"};
  bool windowManager = false;  // start openbox and wait until it manages the screen
};

class XvfbServer {
 public:
  explicit XvfbServer(XvfbOptions options = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Whether the server (and the window manager, when asked for) came up in time.
  bool running() const { return !display_.empty(); }
  // ":N", for $DISPLAY.
  const std::string& display() const { return display_; }
  // Why it did not start.
  const std::string& error() const { return error_; }

  // Ends the server at once (SIGKILL), as a crash would, and waits until it is gone.
  // Safe to call from another thread while a client waits on the display.
  void crash();
  // Stops and continues the server (SIGSTOP, SIGCONT): a stopped server accepts
  // connections into its queue but answers nothing.
  void pause();
  void resume();

 private:
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string display_;
  std::string error_;
};

// Sets $DISPLAY for the lifetime of the object and restores the old value afterwards.
class ScopedDisplay {
 public:
  explicit ScopedDisplay(const std::string& display);
  ~ScopedDisplay();
  ScopedDisplay(const ScopedDisplay&) = delete;
  ScopedDisplay& operator=(const ScopedDisplay&) = delete;

 private:
  bool hadOld_ = false;
  std::string old_;
};

}  // namespace zrkeel::testing
