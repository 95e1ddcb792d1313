#include "ImageFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "TemporaryOutput.h"
#include "zrkeel/platform/foundation/NSError.h"

namespace zrkeel::cli {
namespace {

std::string reason(const std::shared_ptr<NSError>& error) {
  return error ? ": " + error->localizedDescription() : "";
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
