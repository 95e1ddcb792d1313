/*
 * Starts Radicale as a child process on a loopback port chosen beforehand, then polls until a
 * connection succeeds or the child exits. A failed start leaves port_ at 0, which running()
 * reports as false, and puts the reason in error_.
 */
#include "tests/support/RadicaleServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

namespace zrkeel::testing {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

// A port on the loopback address that nothing listens on now.
int freeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // The address asks for port 0, which lets the kernel pick a free one; getsockname then tells
  // which.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // Closed before returning, since the server has to bind the port itself.
  close(fd);
  return port;
}

// The TCP handshake alone is the test: no request is sent, and the connection is closed at once.
bool accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

RadicaleServer::RadicaleServer(const std::string& storageFolder) {
  int port = freeLoopbackPort();
  if (port == 0) {
    error_ = "no free port";
    return;
  }
  std::vector<std::string> argv{"radicale",
                                "--server-hosts", "127.0.0.1:" + std::to_string(port),
                                "--storage-filesystem-folder", storageFolder,
                                "--auth-type", "none",
                                "--logging-level", "warning"};
  pid_ = startChild(argv);
  if (pid_ <= 0) {
    error_ = "cannot start radicale";
    return;
  }
  bool exited = false;
  const bool listening = waitUntil(
      [&] {
        // Looking for an exit first ends the wait early when the server fails at start, instead of
        // after the full 20 seconds.
        exited = waitpid(pid_, nullptr, WNOHANG) == pid_;
        return exited || accepts(port);
      },
      kStartTimeout, std::chrono::milliseconds(50));
  if (exited) {
    // The child is already reaped, so its pid may come to belong to another process and must not
    // be kept.
    pid_ = -1;
    error_ = "radicale exited at start";
  } else if (listening) {
    port_ = port;
  } else {
    // The child may still be running, so pid_ stays set for the destructor to stop it.
    error_ = "radicale did not listen in time";
  }
}

RadicaleServer::~RadicaleServer() { stopChild(pid_); }

// Gives port 0 when the start failed, so check running() first.
std::string RadicaleServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace zrkeel::testing
