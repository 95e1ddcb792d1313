#include "zrkeel/platform/foundation/NSTask.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/detail/Boundary.h"

extern char** environ;

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

bool NSTask::runSyncCommandAtPath(const std::string& path, const std::vector<std::string>& arguments,
                                  std::optional<std::vector<std::uint8_t>>* output) noexcept {
  return zrkeel::platform::guarded([&] { return runAndCollect(path, arguments, output); });
}

bool NSTask::runAndCollect(const std::string& path, const std::vector<std::string>& arguments,
                           std::optional<std::vector<std::uint8_t>>* output) {
  if (path.empty()) return false;
  int fds[2];
  // Close-on-exec, so that commands run at the same time from other threads do not
  // inherit this pipe and keep it open past this command's end.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  FileDescriptor readEnd(fds[0]);
  FileDescriptor writeEnd(fds[1]);

  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> argvStrings;
  argvStrings.reserve(arguments.size() + 1);
  argvStrings.push_back(path);
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), actions.get(), nullptr, argv.data(), environ) != 0) return false;
  writeEnd.reset();  // the child's copy alone keeps the pipe open, so its end gives end of file

  std::vector<std::uint8_t> bytes;
  bool readFailed = false;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(readEnd.get(), buffer, sizeof buffer);
    if (n > 0) {
      // Without memory for the output the command has failed; it is still waited for.
      try {
        bytes.insert(bytes.end(), buffer, buffer + n);
      } catch (const std::bad_alloc&) {
        readFailed = true;
        break;
      }
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      readFailed = true;
      break;
    }
  }
  readEnd.reset();  // a child still writing after a failed read gets EPIPE, not a stall

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  if (readFailed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  if (output) *output = std::move(bytes);
  return true;
}
