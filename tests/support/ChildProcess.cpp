/*
 * Spawns programs with chosen streams, descriptors and environment, and ends them by pid.
 * startChild records the pid in a list shared by the whole process and guarded by a mutex;
 * waitForChild and stopChild take it out again when they end or reap the child. A child reaped by
 * other means stays listed.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace zrkeel::testing {
namespace {

// A descriptor wins over the path; the mode 0600 matters only when O_CREAT makes the file.
void addStream(posix_spawn_file_actions_t* actions, int to, const ChildStream& stream, int flags) {
  if (stream.fd >= 0)
    posix_spawn_file_actions_adddup2(actions, stream.fd, to);
  else
    posix_spawn_file_actions_addopen(actions, to, stream.path.c_str(), flags, 0600);
}

std::string nameOf(const std::string& setting) { return setting.substr(0, setting.find('=')); }

struct Started {
  std::mutex mutex;
  std::vector<pid_t> pids;
};
Started& started() {
  static Started s;
  return s;
}

void forget(pid_t pid) {
  std::lock_guard lock(started().mutex);
  std::erase(started().pids, pid);
}

}  // namespace

std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
  std::vector<std::string> all;
  // A bare NAME is not copied but still counts as an override below: with settings A=1 and B, an
  // inherited B=2 is dropped and A=1 replaces an inherited A.
  for (const auto& s : settings)
    if (s.find('=') != std::string::npos) all.push_back(s);
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = nameOf(entry);
    bool overridden = false;
    for (const auto& s : settings) overridden = overridden || nameOf(s) == name;
    if (!overridden) all.push_back(entry);
  }
  return all;
}

pid_t startChild(const std::vector<std::string>& argv, const ChildSetup& setup) {
  if (argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  addStream(&actions, 0, setup.input, O_RDONLY);
  addStream(&actions, 1, setup.output, O_WRONLY | O_CREAT | O_TRUNC);
  addStream(&actions, 2, setup.error, O_WRONLY | O_CREAT | O_TRUNC);
  // Actions run in the order added, so 0, 1 and 2 are already the child's streams here; a source
  // with one of those numbers would name them, not ours.
  for (auto [from, to] : setup.moreFds) posix_spawn_file_actions_adddup2(&actions, from, to);
  // posix_spawnp takes arrays of mutable char* ended by null; these copies own the characters and
  // must outlive the call.
  std::vector<std::string> arguments = argv, environment = environmentWith(setup.environment);
  std::vector<char*> args, envp;
  for (auto& a : arguments) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, arguments[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  std::lock_guard lock(started().mutex);
  started().pids.push_back(pid);
  return pid;
}

std::optional<int> waitForChild(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // WNOHANG answers 0 while the child still runs, which leads to the deadline check below.
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      forget(pid);
      return status;
    }
    if (ended < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      forget(pid);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<std::string> readLineFrom(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (line.empty() || line.back() != '\n') {
    // Worked out anew for each read, so slow output cannot stretch the limit: 400 ms into a
    // timeout of 1000, poll gets 600.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  line.pop_back();
  return line;
}

void stopChild(pid_t& pid) {
  if (pid <= 0) return;
  forget(pid);
  kill(pid, SIGTERM);
  // 100 tries 20 ms apart make up the two seconds. Setting pid to -1 makes a second call do
  // nothing instead of signalling a reused pid.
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

std::vector<pid_t> startedChildren() {
  std::lock_guard lock(started().mutex);
  return started().pids;
}

}  // namespace zrkeel::testing
