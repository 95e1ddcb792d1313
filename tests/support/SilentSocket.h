#pragma once

#include <string>

// A Unix socket of the test's own that takes connections into its backlog and never
// reads them: a bus that never answers. Removed with the object.
namespace zrkeel::testing {

class SilentSocket {
 public:
  // listening false: the socket is only bound (a file of the socket's kind, that no
  // connection reaches).
  explicit SilentSocket(std::string path, bool listening = true);
  ~SilentSocket();
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;

  bool ready() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // "unix:path=PATH", for DBUS_SESSION_BUS_ADDRESS.
  std::string address() const { return "unix:path=" + path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace zrkeel::testing
