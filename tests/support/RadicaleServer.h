#pragma once

#include <sys/types.h>

#include <string>

// A CalDAV server of the test's own: Radicale on 127.0.0.1 at a free port, storing into
// a folder of the test's, without authentication (requests still carry basic
// credentials, whose user name is the collection's owner). Stopped by its process id
// when the object goes.
namespace zrkeel::testing {

class RadicaleServer {
 public:
  explicit RadicaleServer(const std::string& storageFolder);
  ~RadicaleServer();
  RadicaleServer(const RadicaleServer&) = delete;
  RadicaleServer& operator=(const RadicaleServer&) = delete;

  // Whether it answers HTTP requests.
  bool running() const { return port_ != 0; }
  const std::string& error() const { return error_; }
  // "http://127.0.0.1:PORT"
  std::string baseURL() const;
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

}  // namespace zrkeel::testing
