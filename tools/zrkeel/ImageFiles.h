#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/appkit/NSImage.h"

namespace zrkeel::cli {

// Reads a PNG file. Each failure is a one-line error that starts with the file's name
// and says what is wrong: the system's reason when it cannot be opened ("No such file
// or directory"), "not a PNG file", the drawing limit its header exceeds, or that the
// PNG cannot be decoded.
std::shared_ptr<NSImage> readPNG(const std::string& path);

// Writes the image as PNG; an image without pixels (an empty size, or one beyond the
// drawing limit) or a file that cannot be written is a one-line error.
void writePNG(const NSImage& image, const std::string& path);

}  // namespace zrkeel::cli
