#include "zrkeel/platform/foundation/NSFileHandle.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

void NSFileHandle::writeLineToStandardOutput(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  flockfile(stdout);  // also orders the line against other writers through stdio
  std::fflush(stdout);
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  funlockfile(stdout);
}
