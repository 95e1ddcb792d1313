#include "ImageFiles.h"

#include <cstdio>
#include <stdexcept>

namespace zrkeel::cli {

std::shared_ptr<NSImage> readPNG(const std::string& path) {
  auto image = NSImage::initWithContentsOfFile(path);
  if (!image) throw std::runtime_error("cannot read PNG " + path);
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
  if (!image.writeToPNGFile(path)) throw std::runtime_error("cannot write " + path);
}

}  // namespace zrkeel::cli
