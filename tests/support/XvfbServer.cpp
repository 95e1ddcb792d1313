#include "support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>


extern char** environ;

namespace zrkeel::testing {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

pid_t spawnQuiet(std::vector<std::string> argv, const std::vector<std::pair<int, int>>& keepFds,
                 const std::string& display = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (auto [from, to] : keepFds) posix_spawn_file_actions_adddup2(&actions, from, to);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Whether a program run against the display exits with status 0 (bounded by a timeout).
bool succeeds(std::vector<std::string> argv, const std::string& display) {
  pid_t pid = spawnQuiet(std::move(argv), {}, display);
  if (pid <= 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      stop(pid);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  server_ = spawnQuiet(argv, {{fds[1], kChildFd}});
  close(fds[1]);
  if (server_ <= 0) {
    close(fds[0]);
    error_ = "cannot start Xvfb";
    return;
  }
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (number.empty() || number.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[32];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.empty() || number.back() != '\n') {
    stop(server_);
    error_ = "Xvfb did not report a display in time";
    return;
  }
  number.pop_back();
  std::string display = ":" + number;

  if (options.windowManager) {
    windowManager_ = spawnQuiet({"openbox", "--sm-disable"}, {}, display);
    // The manager is ready once it has set _NET_SUPPORTING_WM_CHECK on the root.
    bool ready = false;
    for (auto until = std::chrono::steady_clock::now() + kStartTimeout;
         windowManager_ > 0 && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      if (succeeds({"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"}, display)) {
        ready = true;
        break;
      }
    }
    if (!ready) {
      stop(windowManager_);
      stop(server_);
      error_ = "openbox did not start in time";
      return;
    }
  }
  display_ = display;
}

XvfbServer::~XvfbServer() {
  stop(windowManager_);
  stop(server_);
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
