/*
 * Binds a Unix stream socket at the path and, if asked, listens without ever accepting. A failed
 * step leaves fd_ at -1, which tells the destructor that there is no descriptor to close and no
 * file to unlink.
 */
#include "tests/support/SilentSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

namespace zrkeel::testing {

SilentSocket::SilentSocket(std::string path, bool listening) : path_(std::move(path)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path_.size() >= sizeof address.sun_path) return;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || (listening && listen(fd_, 8) != 0)) {
    close(fd_);
    fd_ = -1;
  }
}

SilentSocket::~SilentSocket() {
  if (fd_ < 0) return;
  close(fd_);
  unlink(path_.c_str());
}

}  // namespace zrkeel::testing
