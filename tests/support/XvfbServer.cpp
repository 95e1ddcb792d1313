#include "tests/support/XvfbServer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

namespace zrkeel::testing {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

// A program whose output is of no interest, with $DISPLAY set to the display (unset
// when there is none yet).
pid_t startQuiet(const std::vector<std::string>& argv, const std::vector<std::pair<int, int>>& moreFds,
                 const std::string& display = {}) {
  ChildSetup setup;
  setup.moreFds = moreFds;
  setup.environment = {display.empty() ? "DISPLAY" : "DISPLAY=" + display};
  return startChild(argv, setup);
}

// Whether a program run against the display exits with status 0 (bounded by a timeout).
bool succeeds(const std::vector<std::string>& argv, const std::string& display) {
  const pid_t pid = startQuiet(argv, {}, display);
  if (pid <= 0) return false;
  const std::optional<int> status = waitForChild(pid, std::chrono::seconds(5));
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace

XvfbServer::XvfbServer(XvfbOptions options) {
  // -displayfd lets the server pick a free display number and write it to the pipe.
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  constexpr int kChildFd = 3;
  std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(kChildFd), "-nolisten", "tcp", "-noreset"};
  argv.insert(argv.end(), options.serverArguments.begin(), options.serverArguments.end());
  server_ = startQuiet(argv, {{fds[1], kChildFd}});
  close(fds[1]);
  if (server_ <= 0) {
    close(fds[0]);
    error_ = "cannot start Xvfb";
    return;
  }
  std::optional<std::string> number = readLineFrom(fds[0], kStartTimeout);
  close(fds[0]);
  if (!number) {
    stopChild(server_);
    error_ = "Xvfb did not report a display in time";
    return;
  }
  std::string display = ":" + *number;

  if (options.windowManager) {
    windowManager_ = startQuiet({"openbox", "--sm-disable"}, {}, display);
    // The manager is ready once it has set _NET_SUPPORTING_WM_CHECK on the root.
    const bool ready =
        windowManager_ > 0 &&
        waitUntil([&] { return succeeds({"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"}, display); },
                  kStartTimeout, std::chrono::milliseconds(50));
    if (!ready) {
      stopChild(windowManager_);
      stopChild(server_);
      error_ = "openbox did not start in time";
      return;
    }
  }
  display_ = display;
}

XvfbServer::~XvfbServer() {
  stopChild(windowManager_);
  stopChild(server_);
}

ScopedDisplay::ScopedDisplay(const std::string& display) {
  if (const char* old = std::getenv("DISPLAY")) {
    hadOld_ = true;
    old_ = old;
  }
  setenv("DISPLAY", display.c_str(), 1);
}

ScopedDisplay::~ScopedDisplay() {
  if (hadOld_)
    setenv("DISPLAY", old_.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace zrkeel::testing
