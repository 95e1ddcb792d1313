#include "zrkeel/platform/foundation/NSFileHandle.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

void NSFileHandle::writeLineToStandardOutput(std::string_view text) noexcept {
  // The text and its line feed go in one call, without a copy that could fail.
  char lineFeed = '\n';
  iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {&lineFeed, 1}};
  iovec* next = parts;
  int left = 2;
  flockfile(stdout);  // also orders the line against other writers through stdio
  std::fflush(stdout);
  while (left > 0) {
    ssize_t n = ::writev(STDOUT_FILENO, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    auto written = static_cast<std::size_t>(n);
    while (left > 0 && written >= next->iov_len) {  // parts written whole
      written -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {  // the rest of a part written in part
      next->iov_base = static_cast<char*>(next->iov_base) + written;
      next->iov_len -= written;
    }
  }
  funlockfile(stdout);
}
