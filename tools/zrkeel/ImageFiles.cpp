#include "ImageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zrkeel::cli {
namespace {

// The folder part of a path, with its slash ("" for a file in the working folder).
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a new file gets: what the file it replaces had, else read-write for all
// less the umask.
mode_t modeForNewFile(const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Flushes the file to the disk; a full disk may only show here.
bool syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace

std::shared_ptr<NSImage> readPNG(const std::string& path) {
  auto image = NSImage::initWithContentsOfFile(path);
  if (!image) {
    throw std::runtime_error("cannot read PNG " + path + " (not a PNG file, or more pixels than the drawing limit of " +
                             std::to_string(NSImage::kMaximumPixelCount) + ")");
  }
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
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    // A device or a pipe is written to as it is.
    if (!image.writeToPNGFile(path)) throw std::runtime_error("cannot write " + path);
    return;
  }
  // The picture goes to a file of its own in the same folder and replaces the target
  // only once it is complete, so that a failed write (a full disk) leaves no fragment
  // and keeps what was there.
  std::string pattern = folderOf(path) + "." + fileNameOf(path) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  const std::string temporary(name.data());
  errno = 0;
  const bool prepared = ::fchmod(fd, modeForNewFile(path)) == 0;
  ::close(fd);
  if (!prepared || !image.writeToPNGFile(temporary) || !syncFile(temporary) ||
      ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + path + (error ? std::string(": ") + std::strerror(error) : ""));
  }
}

}  // namespace zrkeel::cli
