#include "platform/detail/DetachedOwner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace zrkeel::platform {
namespace {

constexpr int kReportFd = 3;

// In the forked child: nothing of the application's may keep running or stay open.
void detachFromApplication(int keepFd) {
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  }
  // A reader that goes away mid-transfer must not end the owner.
  signal(SIGPIPE, SIG_IGN);
  int devNull = open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    if (devNull > STDERR_FILENO && devNull != keepFd) close(devNull);
  }
  // The pipe to the parent becomes descriptor 3; every other one of the application's
  // (sockets, pipes a caller waits on for end of file) is closed.
  if (keepFd != kReportFd) {
    dup2(keepFd, kReportFd);
    close(keepFd);
  }
  fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
  close_range(kReportFd + 1, ~0U, 0);
}

}  // namespace

std::optional<char> startDetachedOwner(const std::function<void(const OwnerReport& report)>& serve, std::chrono::milliseconds timeout) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return std::nullopt;
  pid_t child = fork();
  if (child < 0) {
    close(ready[0]);
    close(ready[1]);
    return std::nullopt;
  }
  if (child == 0) {
    close(ready[0]);
    setsid();
    pid_t server = fork();
    if (server != 0) _exit(server < 0 ? 1 : 0);
    detachFromApplication(ready[1]);
    bool reported = false;
    serve([&reported](char outcome) {
      if (reported) return;
      reported = true;
      ssize_t written = write(kReportFd, &outcome, 1);
      (void)written;
      close(kReportFd);
    });
    _exit(0);
  }
  close(ready[1]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::optional<char> report;
  pollfd p{ready[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
    if (n > 0) {
      char byte = 0;
      if (read(ready[0], &byte, 1) == 1) report = byte;
      break;
    }
    if (n < 0 && errno != EINTR) break;
  }
  close(ready[0]);
  return report;
}

}  // namespace zrkeel::platform
