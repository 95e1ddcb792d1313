#include "support/XclipPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "support/ImageTesting.h"

extern char** environ;

namespace zrkeel::testing {
namespace {

pid_t spawn(std::vector<std::string> argv, const std::string& input, int outputFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  if (outputFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

std::optional<std::string> xclipOutput(const std::string& target) {
  TemporaryDirectory dir;
  std::string path = dir.file("out");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  std::vector<std::string> argv{"xclip", "-o", "-selection", "clipboard"};
  if (!target.empty()) argv.insert(argv.end(), {"-t", target});
  pid_t pid = spawn(argv, "/dev/null", fd);
  close(fd);
  if (pid <= 0) return std::nullopt;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

XclipOwner::XclipOwner(const std::string& text, const std::string& target) {
  TemporaryDirectory dir;
  std::string input = dir.file("in");
  std::ofstream(input, std::ios::binary) << text;
  std::vector<std::string> argv{"xclip", "-i", "-quiet", "-selection", "clipboard"};
  if (!target.empty()) argv.insert(argv.end(), {"-t", target});
  pid_ = spawn(argv, input, -1);
  if (pid_ <= 0) return;
  // xclip has read its input once it owns the selection, so the file may go.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    if (xclipOutput(target) == text) {
      serving_ = true;
      return;
    }
  }
}

XclipOwner::~XclipOwner() { stop(); }

void XclipOwner::pause() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void XclipOwner::resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

void XclipOwner::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace zrkeel::testing
