/*
 * Turns a display name into a connected socket and the credentials to present on it.
 * parseDisplayName splits the name; connectDisplaySocket then chooses between the local sockets
 * and TCP and hands one absolute deadline to each attempt, so a fallback gets only the time its
 * predecessor left. Credentials are looked up last, because they depend on the peer the socket
 * reached and not on the name that was asked for. The helpers return -1 with an errno value in
 * *error; that value means nothing when a descriptor is returned.
 */
#include "platform/detail/x11/X11DisplaySocket.h"

#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <thread>

namespace zrkeel::platform::x11 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTcpPortBase = 6000;
constexpr int kFamilyInternet = 0, kFamilyInternet6 = 6, kFamilyLocal = 256;  // as Xauth names them

// Never negative, since poll takes a negative timeout as "wait forever". Part milliseconds are cut
// off, so 0.9 ms left counts as 0, and the upper limit keeps the count well inside an int.
int millisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
}

bool parseNumber(const std::string& text, int* value) {
  // Nine digits at most keep std::stoi within an int (999999999 is below 2147483647) and leave
  // room to add kTcpPortBase. Signs and spaces are refused below, and *value is untouched on
  // failure.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = std::stoi(text);
  return true;
}

// A local stream socket at the address (sun_path of the given length); retried while
// the server's queue of connections is full.
int connectLocal(const sockaddr_un& address, socklen_t length, Clock::time_point deadline, int* error) {
  for (;;) {
    // A new socket for each attempt; non-blocking, so a full queue shows up as EAGAIN instead of
    // holding connect past the deadline.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      *error = errno;
      return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
    *error = errno;
    close(fd);
    if (*error != EAGAIN) return -1;
    if (millisecondsLeft(deadline) == 0) {
      *error = ETIMEDOUT;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int connectUnix(int number, Clock::time_point deadline, int* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  // The abstract socket of the same name first, as xcb does on Linux: it needs no file.
  std::memcpy(address.sun_path + 1, path.data(), path.size());
  // An abstract name starts with a NUL byte, here the zeroed sun_path[0], and every byte within
  // the length belongs to it. The length must therefore be exact: 1 + 17 bytes of sun_path for
  // display 0.
  int fd = connectLocal(address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size()), deadline,
                        error);
  // Only "nobody listens there" leads on to the socket file; another error, such as ETIMEDOUT, is
  // final.
  if (fd >= 0 || (*error != ENOENT && *error != ECONNREFUSED)) return fd;
  address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  // The extra byte is the terminating NUL of a file path here, not the leading one of an abstract
  // name.
  return connectLocal(address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1), deadline,
                      error);
}

int connectTcp(const DisplayAddress& display, Clock::time_point deadline, int* error) {
  addrinfo hints{};
  hints.ai_family = display.protocol == "inet" ? AF_INET : display.protocol == "inet6" ? AF_INET6 : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* results = nullptr;
  // The host is empty only when connectDisplaySocket falls back from the local socket.
  const std::string host = display.host.empty() ? "localhost" : display.host;
  const std::string port = std::to_string(kTcpPortBase + display.number);
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &results) != 0) {
    *error = EHOSTUNREACH;
    return -1;
  }
  int fd = -1;
  *error = EHOSTUNREACH;
  // Tries the resolved addresses in order until one connects; fd is -1 again after each failure,
  // which keeps the loop going.
  for (addrinfo* a = results; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      *error = errno;
      continue;
    }
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int ready;
        // A signal restarts the wait with the time still left, not with the full timeout.
        while ((ready = poll(&p, 1, millisecondsLeft(deadline))) < 0 && errno == EINTR) {
        }
        // Stays ETIMEDOUT unless poll reports the socket ready. Readiness alone does not mean
        // connected: SO_ERROR holds the outcome, 0 for success.
        int soError = ETIMEDOUT;
        socklen_t size = sizeof soError;
        if (ready > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &size);
        *error = soError;
      } else {
        *error = errno;
      }
      if (*error != 0) {
        close(fd);
        fd = -1;
      }
    }
  }
  freeaddrinfo(results);
  if (fd >= 0) {
    int on = 1;
    // X requests are often small; without this the kernel may hold one back until earlier data is
    // acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return fd;
}

// The Xauthority entry for what the socket reached: this machine under its host name
// for local sockets and loopback addresses, else the peer's address.
DisplayCredentials credentialsFor(int fd, int number) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  // Loopback peers keep this family and an empty address, which is replaced by the host name
  // further down.
  int family = kFamilyLocal;
  std::string address;
  if (peer.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    // An IPv4 peer reached through an IPv6 socket: its address is the last four of the sixteen
    // bytes, and is looked up as plain IPv4 in network byte order.
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      in_addr v4;
      std::memcpy(&v4, a.s6_addr + 12, sizeof v4);
      if (v4.s_addr != htonl(INADDR_LOOPBACK)) {
        family = kFamilyInternet;
        address.assign(reinterpret_cast<const char*>(&v4), sizeof v4);
      }
    } else if (!IN6_IS_ADDR_LOOPBACK(&a)) {
      family = kFamilyInternet6;
      address.assign(reinterpret_cast<const char*>(&a), sizeof a);
    }
  } else if (peer.ss_family == AF_INET) {
    const in_addr& a = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
    if (a.s_addr != htonl(INADDR_LOOPBACK)) {
      family = kFamilyInternet;
      address.assign(reinterpret_cast<const char*>(&a), sizeof a);
    }
  } else if (peer.ss_family != AF_UNIX) {
    return {};
  }
  if (family == kFamilyLocal) {
    char host[256] = {};
    // One byte less than the array, so that the zeroed last byte ends the string even if the name
    // fills the rest.
    if (gethostname(host, sizeof host - 1) != 0) return {};
    address = host;
  }
  const std::string displayNumber = std::to_string(number);
  static const char kCookie[] = "MIT-MAGIC-COOKIE-1";
  char* names[] = {const_cast<char*>(kCookie)};
  int lengths[] = {static_cast<int>(sizeof kCookie - 1)};
  Xauth* entry = XauGetBestAuthByAddr(static_cast<unsigned short>(family), static_cast<unsigned short>(address.size()),
                                      address.data(), static_cast<unsigned short>(displayNumber.size()),
                                      displayNumber.data(), 1, names, lengths);
  if (!entry) return {};
  // Copied by length, as the cookie is binary and may contain zero bytes, and before
  // XauDisposeAuth frees the entry.
  DisplayCredentials credentials{std::string(entry->name, entry->name_length),
                                 std::string(entry->data, entry->data_length)};
  XauDisposeAuth(entry);
  return credentials;
}

}  // namespace

// For "tcp/box:10.1" the protocol is "tcp", the host "box", the number 10 and the screen 1; ":0"
// leaves protocol and host empty and the screen 0. The last colon separates the number, so a host
// may contain colons itself. A dot with nothing after it, as in ":0.", makes the name invalid.
std::optional<DisplayAddress> parseDisplayName(const std::string& name) {
  DisplayAddress address;
  std::string rest = name;
  if (auto slash = rest.rfind('/'); slash != std::string::npos) {
    address.protocol = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
  }
  auto colon = rest.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  address.host = rest.substr(0, colon);
  std::string number = rest.substr(colon + 1);
  std::string screen = "0";
  if (auto dot = number.find('.'); dot != std::string::npos) {
    screen = number.substr(dot + 1);
    number.resize(dot);
  }
  if (!parseNumber(number, &address.number) || !parseNumber(screen, &address.screen)) return std::nullopt;
  return address;
}

DisplaySocket connectDisplaySocket(const DisplayAddress& address, Clock::time_point deadline) {
  DisplaySocket result;
  const bool tcp = address.protocol != "unix" && !address.host.empty() && address.host != "unix";
  if (tcp) {
    result.fd = connectTcp(address, deadline, &result.error);
  } else {
    result.fd = connectUnix(address.number, deadline, &result.error);
    // Without a protocol or host, a local display may also be served over TCP only.
    if (result.fd < 0 && address.protocol.empty() && address.host.empty() && result.error != ETIMEDOUT) {
      // If TCP fails as well, the caller gets the reason the local socket failed. After ETIMEDOUT
      // there is no fallback, since the deadline is already spent.
      int unixError = result.error;
      result.fd = connectTcp(address, deadline, &result.error);
      if (result.fd < 0) result.error = unixError;
    }
  }
  if (result.fd >= 0) result.credentials = credentialsFor(result.fd, address.number);
  return result;
}

}  // namespace zrkeel::platform::x11
