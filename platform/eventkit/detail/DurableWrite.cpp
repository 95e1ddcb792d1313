/*
 * Makes, fills, flushes and clears away the temporary files that saves go through. The lock on the
 * open descriptor ties the maker to the remover: a name in the pattern whose file can be locked at
 * once counts as abandoned. A writer therefore keeps its descriptor open until the file no longer
 * has its temporary name.
 */
#include "platform/eventkit/detail/DurableWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/detail/OpenDirectory.h"

namespace zrkeel::platform::eventkit {

bool keptInMemoryOnly(int fd) {
  // When fstatfs fails the answer is false, so callers flush as they would on a disk.
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

bool writeWholeAndSync(int fd, std::string_view contents, mode_t mode) {
  while (!contents.empty()) {
    const ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is given here for the caller to report.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(n));
  }
  // The mode is set before the flush so that fsync covers it too.
  return ::fchmod(fd, mode) == 0 && (keptInMemoryOnly(fd) || ::fsync(fd) == 0);
}

void syncFolder(const std::string& folder) {
  if (int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    if (!keptInMemoryOnly(fd)) ::fsync(fd);
    ::close(fd);
  }
}

int makeLockedTemporaryFile(const std::string& folder, const std::string& name, std::string* path) {
  // A writer cleaning up between the file's making and its locking takes it for stale
  // and removes it: then another is made.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string pattern = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat held {}, named {};
    // The descriptor stays usable after its name is unlinked, so only matching inode and device
    // numbers show that the path still leads to the locked file.
    if (::fstat(fd, &held) == 0 && ::stat(pattern.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      *path = std::move(pattern);
      return fd;
    }
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

void removeStaleTemporaryFiles(const std::string& folder, const std::function<bool(std::string_view name)>& wanted) {
  zrkeel::platform::OpenDirectory dir = zrkeel::platform::openDirectory(folder);
  if (!dir) return;
  const int fd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    // ".NAME.XXXXXX", as mkostemp completes the pattern.
    const std::string_view candidate = entry->d_name;
    // Nine is the shortest match: two dots, six suffix characters and a NAME of one. For
    // ".a.ics.Ab12Cd", 13 long, the second dot is at index 6 and wanted gets the 5 characters
    // "a.ics".
    if (candidate.size() < 9 || candidate[0] != '.' || candidate[candidate.size() - 7] != '.') continue;
    const std::string_view suffix = candidate.substr(candidate.size() - 6);
    if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
      continue;
    }
    if (!wanted(candidate.substr(1, candidate.size() - 8))) continue;
    // O_NONBLOCK keeps a FIFO of such a name from stalling the open, and O_NOFOLLOW refuses a
    // symbolic link.
    const int file = ::openat(fd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (file < 0) continue;
    struct stat st {};
    // The lock is still held during the unlink, so a maker waiting for it wakes to find its name
    // gone and tries again.
    if (::fstat(file, &st) == 0 && S_ISREG(st.st_mode) && ::flock(file, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(fd, entry->d_name, 0);
    }
    ::close(file);
  }
}

}  // namespace zrkeel::platform::eventkit
