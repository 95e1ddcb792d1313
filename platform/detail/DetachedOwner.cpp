#include "platform/detail/DetachedOwner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

extern char** environ;

namespace zrkeel::platform {
namespace {

using Clock = std::chrono::steady_clock;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const noexcept { return fd_; }
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage.
int openProcessDescriptor(pid_t pid) noexcept { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

std::string reason(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Moves the descriptor above the ones the program is given, so that placing one of
// them cannot overwrite another before it is placed itself.
bool moveAboveProgramDescriptors(Descriptor& d) {
  int moved = fcntl(d.get(), F_DUPFD_CLOEXEC, kOwnerReportDescriptor + 1);
  if (moved < 0) return false;
  d.reset(moved);
  return true;
}

// A memory file holding the text (written in full before the program starts, so that
// handing it over waits for nothing).
bool writeText(Descriptor& file, const std::string& text, std::string* failure) {
  file.reset(memfd_create("zrkeel-clipboard-text", MFD_CLOEXEC));
  if (file.get() < 0) {
    *failure = reason("cannot hand the text to the clipboard's owner program", errno);
    return false;
  }
  for (std::size_t written = 0; written < text.size();) {
    ssize_t n = write(file.get(), text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *failure = reason("cannot hand the text to the clipboard's owner program", n < 0 ? errno : ENOSPC);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Descriptors 0 to 2 on /dev/null, the text and the report where the program finds
  // them, every other descriptor closed; a session of its own, no blocked signals and
  // every signal's default action.
  bool prepare(int text, int report) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    return posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_adddup2(&actions_, text, kOwnerTextDescriptor) == 0 &&
           posix_spawn_file_actions_adddup2(&actions_, report, kOwnerReportDescriptor) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(&actions_, kOwnerReportDescriptor + 1) == 0 &&
           posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                      POSIX_SPAWN_SETSIGDEF) == 0 &&
           posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attributes_, &all) == 0;
  }

  int spawn(pid_t* pid, const std::string& program, const char* displaySystem) {
    std::vector<char*> argv{const_cast<char*>(kClipboardOwnerProgramName), const_cast<char*>(displaySystem), nullptr};
    return posix_spawn(pid, program.c_str(), &actions_, &attributes_, argv.data(), environ);
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// Waits, by the deadline, for the program's first process to end (it leaves the
// server behind at once) and for the server's report. A first process that is still
// there at the deadline is killed; either way it is reaped.
OwnerStart awaitReport(pid_t child, Descriptor& report, Clock::time_point deadline) {
  OwnerStart start;
  Descriptor childEnd(openProcessDescriptor(child));
  bool reaped = false, answered = false;
  auto reap = [&](int options) {
    int status = 0;
    pid_t r;
    while ((r = waitpid(child, &status, options)) < 0 && errno == EINTR) {
    }
    // ECHILD: the application's own handler reaped it already.
    if (r == child || (r < 0 && errno == ECHILD)) reaped = true;
  };
  if (childEnd.get() < 0) reap(0);  // no pidfd: the first process ends at once anyway
  while (!answered || !reaped) {
    pollfd fds[2] = {{report.get(), POLLIN, 0}, {childEnd.get(), POLLIN, 0}};
    if (answered) fds[0].fd = -1;
    if (reaped) fds[1].fd = -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    int n = poll(fds, 2, static_cast<int>(std::min<long long>(left, 60'000)));
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    if (fds[1].revents) reap(WNOHANG);
    if (fds[0].revents) {
      char byte = 0;
      ssize_t got = read(report.get(), &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got == 1) start.report = byte;
      answered = true;
      if (got != 1) start.failure = "the clipboard's owner program ended without saying whether it serves";
    }
  }
  if (!reaped) {
    kill(child, SIGKILL);
    reap(0);
  }
  if (!answered) start.failure = "the clipboard's owner program did not report in time";
  return start;
}

}  // namespace

OwnerStart startDetachedOwner(const char* displaySystem, const std::string& text,
                              std::chrono::milliseconds timeout) noexcept {
  try {
    const auto deadline = Clock::now() + timeout;
    OwnerStart start;
    const std::string program = ownerProgramPath();
    if (program.empty()) return {std::nullopt, "cannot tell where the library is, to find its clipboard owner program"};
    if (access(program.c_str(), X_OK) != 0) {
      return {std::nullopt, reason(("cannot start the clipboard's owner program " + program).c_str(), errno)};
    }
    Descriptor textFile;
    if (!writeText(textFile, text, &start.failure)) return start;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {std::nullopt, reason("cannot start the clipboard's owner program", errno)};
    Descriptor reportEnd(ends[0]), programEnd(ends[1]);
    if (!moveAboveProgramDescriptors(textFile) || !moveAboveProgramDescriptors(programEnd)) {
      return {std::nullopt, reason("cannot start the clipboard's owner program", errno)};
    }
    SpawnSetup setup;
    if (!setup.prepare(textFile.get(), programEnd.get())) {
      return {std::nullopt, "cannot start the clipboard's owner program: the spawn could not be set up"};
    }
    pid_t child = -1;
    if (int error = setup.spawn(&child, program, displaySystem); error != 0) {
      return {std::nullopt, reason(("cannot start the clipboard's owner program " + program).c_str(), error)};
    }
    // Only the program keeps the write end: its end (or its report) is what we see.
    programEnd.reset();
    textFile.reset();
    return awaitReport(child, reportEnd, deadline);
  } catch (...) {
    return {std::nullopt, "cannot start the clipboard's owner program: out of memory"};
  }
}

}  // namespace zrkeel::platform
