#include "ImageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "PixelLimits.h"
#include "TemporaryOutput.h"
#include "zrkeel/platform/foundation/NSError.h"

namespace zrkeel::cli {
namespace {

// The first bytes of a PNG file: its signature, then the IHDR chunk with the size.
constexpr std::size_t kHeaderBytes = 24;
constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t bigEndian(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

[[noreturn]] void fail(const std::string& path, const std::string& why) { throw std::runtime_error(path + ": " + why); }

// Up to kHeaderBytes of a regular file; for a pipe or a device, nothing is read ahead
// (the decoder reads it once).
std::optional<std::string> headerOf(const std::string& path) {
  // Not blocking, so that opening a pipe without a writer does not wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fail(path, std::strerror(errno));
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const bool folder = S_ISDIR(status.st_mode);
    ::close(fd);
    if (folder) fail(path, std::strerror(EISDIR));
    return std::nullopt;
  }
  std::array<char, kHeaderBytes> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      fail(path, std::strerror(error));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return std::string(bytes.data(), got);
}

void checkHeader(const std::string& path, const std::string& header) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
  if (header.size() < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
    fail(path, "not a PNG file");
  }
  if (header.size() < kHeaderBytes || std::memcmp(bytes + 12, "IHDR", 4) != 0) {
    fail(path, "a damaged PNG file (no image header)");
  }
  const std::uint32_t wide = bigEndian(bytes + 16), high = bigEndian(bytes + 20);
  if (auto limit = exceededDrawingLimit(wide, high)) {
    fail(path, "its " + std::to_string(wide) + " x " + std::to_string(high) + " pixels are " + *limit);
  }
}

std::string reason(const std::shared_ptr<NSError>& error) {
  return error ? ": " + error->localizedDescription() : "";
}

}  // namespace

std::shared_ptr<NSImage> readPNG(const std::string& path) {
  if (path.empty()) fail("''", std::strerror(ENOENT));
  if (auto header = headerOf(path)) checkHeader(path, *header);
  auto image = NSImage::initWithContentsOfFile(path);
  if (!image) fail(path, "a damaged PNG file (it cannot be decoded)");
  return image;
}

void writePNG(const NSImage& image, const std::string& path) {
  if (image.pixelsWide() == 0 || image.pixelsHigh() == 0) {
    CGSize size = image.size();
    char text[160];
    std::snprintf(text, sizeof text,
                  "the image of %g x %g points has no pixels to write (empty, or beyond the drawing limit "
                  "of %lld pixels)",
                  size.width, size.height, static_cast<long long>(NSImage::kMaximumPixelCount));
    throw std::runtime_error(text);
  }
  struct stat target {};
  std::shared_ptr<NSError> error;
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    // A device or a pipe is written to as it is.
    if (!image.writeToPNGFile(path, &error)) throw std::runtime_error("cannot write " + path + reason(error));
    return;
  }
  // The picture goes to a file of its own in the same folder and replaces the target
  // only once it is complete, so that a failed write (a full disk) leaves no fragment
  // and keeps what was there.
  TemporaryOutput temporary(path);
  if (!image.writeToPNGFile(temporary.path(), &error)) throw std::runtime_error("cannot write " + path + reason(error));
  if (!temporary.commit()) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace zrkeel::cli
