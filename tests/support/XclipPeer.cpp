/*
 * Runs xclip as a child process on either side of the clipboard: briefly to read the selection
 * into a file, or for longer to own it and answer readers. The owner's constructor uses the
 * reading side to learn that its own text comes back, so serving_ is settled when construction
 * ends. Pausing, resuming and stopping then work on the pid kept from the start.
 */
#include "tests/support/XclipPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/WaitUntil.h"


namespace zrkeel::testing {
namespace {

pid_t startXclip(const std::vector<std::string>& argv, const std::string& input, int outputFd) {
  ChildSetup setup;
  setup.input.path = input;
  setup.output.fd = outputFd;
  return startChild(argv, setup);
}

}  // namespace

std::optional<std::string> xclipOutput(const std::string& target) {
  TemporaryDirectory dir;
  std::string path = dir.file("out");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  std::vector<std::string> argv{"xclip", "-o", "-selection", "clipboard"};
  if (!target.empty()) argv.insert(argv.end(), {"-t", target});
  pid_t pid = startXclip(argv, "/dev/null", fd);
  // The child writes through its own copy of the descriptor, and a file rather than a pipe takes
  // output of any length while this process just waits.
  close(fd);
  if (pid <= 0) return std::nullopt;
  const std::optional<int> status = waitForChild(pid, std::chrono::seconds(10));
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

XclipOwner::XclipOwner(const std::string& text, const std::string& target) {
  TemporaryDirectory dir;
  std::string input = dir.file("in");
  std::ofstream(input, std::ios::binary) << text;
  std::vector<std::string> argv{"xclip", "-i", "-quiet", "-selection", "clipboard"};
  if (!target.empty()) argv.insert(argv.end(), {"-t", target});
  pid_ = startXclip(argv, input, -1);
  if (pid_ <= 0) return;
  // xclip has read its input once it owns the selection, so the file may go.
  serving_ = waitUntil([&] { return xclipOutput(target) == text; }, std::chrono::seconds(10),
                       std::chrono::milliseconds(20));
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
  // A process held by SIGSTOP acts on no signal but SIGKILL until it is continued, so a paused
  // owner is woken before it is ended.
  kill(pid_, SIGCONT);
  stopChild(pid_);
}

}  // namespace zrkeel::testing
