#include "platform/eventkit/detail/DurableWrite.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace zrkeel::platform::eventkit {

bool keptInMemoryOnly(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

bool writeWholeAndSync(int fd, std::string_view contents, mode_t mode) {
  while (!contents.empty()) {
    const ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::fchmod(fd, mode) == 0 && (keptInMemoryOnly(fd) || ::fsync(fd) == 0);
}

void syncFolder(const std::string& folder) {
  if (int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    if (!keptInMemoryOnly(fd)) ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace zrkeel::platform::eventkit
