/*
 * Plays just enough of an X server over an abstract local socket to get a client past its
 * connection setup. The constructor binds a free display number and, unless the behaviour is
 * silent, starts a thread that runs serve. That thread accepts clients, reads each setup request,
 * writes the same prepared reply and then holds or closes the connection. A byte in the stop_ pipe
 * ends it, and the destructor joins it before closing the descriptors it uses.
 */
#include "tests/support/HostileDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zrkeel::testing {
namespace {

// Low byte first: 640 is 0x0280 and goes out as 80, 02.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

// The answer of a little-endian X server with one 640 x 480 screen of depth 24.
std::vector<std::uint8_t> setupReply() {
  std::vector<std::uint8_t> data;
  put32(data, 1);           // release
  put32(data, 0x00200000);  // resource id base
  put32(data, 0x001FFFFF);  // resource id mask
  put32(data, 0);           // motion buffer size
  const char vendor[] = "hostile";
  // Without the terminating null the name is 7 bytes long, and one zero pads it to 8 further down.
  put16(data, sizeof vendor - 1);
  put16(data, 0xFFFF);  // maximum request length
  data.push_back(1);    // screens
  data.push_back(1);    // pixmap formats
  data.push_back(0);    // image byte order: LSB first
  data.push_back(0);    // bitmap bit order
  data.push_back(32);   // scanline unit
  data.push_back(32);   // scanline pad
  data.push_back(8);    // min keycode
  data.push_back(255);  // max keycode
  put32(data, 0);
  data.insert(data.end(), vendor, vendor + sizeof vendor - 1);
  while (data.size() % 4) data.push_back(0);
  // Format: depth 24, 32 bits per pixel, pad 32.
  data.insert(data.end(), {24, 32, 32, 0, 0, 0, 0, 0});
  // Screen.
  put32(data, 0x100);  // root
  put32(data, 0x20);   // colormap
  put32(data, 0xFFFFFF);
  put32(data, 0);
  put32(data, 0);  // input masks
  put16(data, 640);
  put16(data, 480);
  put16(data, 169);
  put16(data, 127);
  put16(data, 1);
  put16(data, 1);
  put32(data, 0x21);  // root visual
  data.push_back(0);  // backing stores
  data.push_back(0);  // save unders
  data.push_back(24);
  data.push_back(1);  // allowed depths
  data.push_back(24);
  data.push_back(0);
  put16(data, 1);  // visuals
  put32(data, 0);
  // This id has to equal the root visual named in the screen, or a client would not find that
  // visual among the depths.
  put32(data, 0x21);  // visual: TrueColor, 8 bits, 256 entries
  data.push_back(4);
  data.push_back(8);
  put16(data, 256);
  put32(data, 0xFF0000);
  put32(data, 0x00FF00);
  put32(data, 0x0000FF);
  put32(data, 0);

  std::vector<std::uint8_t> reply{1, 0};
  put16(reply, 11);
  put16(reply, 0);
  // The length counts four-byte units after the 8-byte prefix: the 120 bytes built above give 30.
  put16(reply, static_cast<std::uint16_t>(data.size() / 4));
  reply.insert(reply.end(), data.begin(), data.end());
  return reply;
}

// One read on a stream socket may return only part of the data, hence the loop; end of file or an
// error gives false.
bool readAll(int fd, std::uint8_t* buffer, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    ssize_t n = read(fd, buffer + done, size - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads a client's connection setup (its byte order, version and credentials).
bool readSetupRequest(int fd) {
  std::uint8_t header[12];
  // 'l' announces a little-endian client, the one byte order the reply is written in.
  if (!readAll(fd, header, sizeof header) || header[0] != 'l') return false;
  std::size_t name = header[6] | header[7] << 8, data = header[8] | header[9] << 8;
  // Both fields are padded to four bytes: a name of 18 and data of 16 take 20 + 16 = 36 bytes.
  std::vector<std::uint8_t> rest((name + 3) / 4 * 4 + (data + 3) / 4 * 4);
  return readAll(fd, rest.data(), rest.size());
}

}  // namespace

HostileDisplay::HostileDisplay(HostileBehaviour behaviour) : behaviour_(behaviour) {
  // Process 12345 starts at 5345; numbers already in use are passed over, for up to 500 tries.
  for (int number = 5000 + getpid() % 2000, tries = 0; tries < 500 && listener_ < 0; ++number, ++tries) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    struct stat st;
    if (stat(path.c_str(), &st) == 0) continue;  // a real server's
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte of sun_path stays zero, which makes the name abstract. The length then ends
    // exactly at the last character, since zeros after it would be part of the name.
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 64) == 0) {
      listener_ = fd;
      display_ = ":" + std::to_string(number);
    } else {
      close(fd);
    }
  }
  // The silent case needs no thread: the kernel completes connections into the listen queue by
  // itself.
  if (listener_ < 0 || behaviour_ == HostileBehaviour::silent) return;
  if (pipe2(stop_, O_CLOEXEC) != 0) return;
  server_ = std::thread([this] { serve(); });
}

HostileDisplay::~HostileDisplay() {
  if (server_.joinable()) {
    char b = 0;
    ssize_t written = write(stop_[1], &b, 1);
    (void)written;
    server_.join();
  }
  for (int fd : {listener_, stop_[0], stop_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void HostileDisplay::serve() {
  const std::vector<std::uint8_t> reply = setupReply();
  std::vector<int> clients;
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) break;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (readSetupRequest(client)) {
      ssize_t written = write(client, reply.data(), reply.size());
      (void)written;
    }
    if (behaviour_ == HostileBehaviour::setupThenHangUp) {
      close(client);
    } else {
      clients.push_back(client);  // kept open, never read again
    }
  }
  // Closed only at the end, since an earlier close would look like a hang-up to the client.
  for (int fd : clients) close(fd);
}

}  // namespace zrkeel::testing
