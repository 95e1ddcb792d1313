#include "TemporaryOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace zrkeel::cli {
namespace {

// The folder part of a path, with its slash ("" for a file in the working folder).
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a new file gets: what the file it replaces had, else read-write for all
// less the umask.
mode_t modeForNewFile(const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// What a temporary of the tool holds: nothing yet, or the start of a PNG file.
bool holdsNothingButPNG(int fd) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  char start[sizeof kSignature - 1];
  const ssize_t n = ::pread(fd, start, sizeof start, 0);
  return n >= 0 && std::memcmp(start, kSignature, static_cast<std::size_t>(n)) == 0;
}

// Removes the temporaries of the output that writers killed before they finished left
// behind: files of our own named as ours are, that nobody holds locked, holding what
// the tool writes. A user's file of a similar name (".out.png.backup" holding text) stays.
void removeStaleTemporaries(const std::string& folder, const std::string& name) {
  const std::string prefix = "." + name + ".";
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate.size() != prefix.size() + 6 || !candidate.starts_with(prefix)) continue;
    bool madeByMkstemp = true;
    for (char c : candidate.substr(prefix.size())) madeByMkstemp = madeByMkstemp && std::isalnum(static_cast<unsigned char>(c));
    if (!madeByMkstemp) continue;
    const std::string stale = folder + std::string(candidate);
    const int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && holdsNothingButPNG(fd)) {
      ::unlink(stale.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// The temporary being written, which SIGTERM and SIGINT remove; one at a time.
const char* volatile removedOnSignal = nullptr;
struct sigaction previousTerminate {}, previousInterrupt {};

extern "C" void removeTemporaryAndEnd(int signal) {
  if (const char* path = removedOnSignal) ::unlink(path);
  // The handler was reset on entry, and the signal stays blocked until it returns:
  // then it ends the tool as it would have without the handler.
  ::raise(signal);
}

void handleEndingSignals() {
  struct sigaction handler {};
  handler.sa_handler = removeTemporaryAndEnd;
  handler.sa_flags = SA_RESETHAND;
  sigemptyset(&handler.sa_mask);
  for (auto [signal, previous] : {std::pair{SIGTERM, &previousTerminate}, std::pair{SIGINT, &previousInterrupt}}) {
    ::sigaction(signal, nullptr, previous);
    // A tool started with the signal ignored (nohup, a background job) keeps ignoring it.
    if (previous->sa_handler != SIG_IGN) ::sigaction(signal, &handler, nullptr);
  }
}

// SIGTERM and SIGINT held back while it lives: a signal between the making of a
// temporary and the handler that removes it would leave the file behind.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    ::sigprocmask(SIG_BLOCK, &ending, &previous_);
  }
  ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

void restoreEndingSignals() {
  ::sigaction(SIGTERM, &previousTerminate, nullptr);
  ::sigaction(SIGINT, &previousInterrupt, nullptr);
}

}  // namespace

TemporaryOutput::TemporaryOutput(const std::string& output) : output_(output) {
  const std::string folder = folderOf(output), name = fileNameOf(output);
  removeStaleTemporaries(folder, name);
  // A signal that arrives from here on waits for the handler that removes the file.
  const EndingSignalsHeld signalsHeld;
  // Another writer cleaning up between this file's making and its locking takes it for
  // stale and removes it: then another is made.
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    std::string pattern = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot write " + output + ": " + std::strerror(errno));
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(pattern.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      fd_ = fd;
      path_ = pattern;
    } else {
      ::close(fd);
    }
  }
  if (fd_ < 0) throw std::runtime_error("cannot write " + output + ": its temporary files were removed as it made them");
  if (::fchmod(fd_, modeForNewFile(output)) != 0) {
    const int error = errno;
    ::unlink(path_.c_str());
    ::close(fd_);
    throw std::runtime_error("cannot write " + output + ": " + std::strerror(error));
  }
  removedOnSignal = path_.c_str();
  handleEndingSignals();
}

TemporaryOutput::~TemporaryOutput() {
  if (fd_ < 0) return;
  if (!committed_) ::unlink(path_.c_str());
  restoreEndingSignals();
  removedOnSignal = nullptr;
  ::close(fd_);
  fd_ = -1;
}

bool TemporaryOutput::commit() {
  if (::fsync(fd_) != 0 || ::rename(path_.c_str(), output_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

}  // namespace zrkeel::cli
