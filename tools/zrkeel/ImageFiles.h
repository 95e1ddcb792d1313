#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/appkit/NSImage.h"

namespace zrkeel::cli {

// Reads a PNG file; a file that is missing or not a PNG is a one-line error.
std::shared_ptr<NSImage> readPNG(const std::string& path);

// Writes the image as PNG; an image without pixels (an empty size, or one beyond the
// drawing limit) or a file that cannot be written is a one-line error.
void writePNG(const NSImage& image, const std::string& path);

}  // namespace zrkeel::cli
