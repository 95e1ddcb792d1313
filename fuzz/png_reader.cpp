// PNG files given to the tool's reader, and what it read written back out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fuzz/FuzzTemporaryFolder.h"
#include "tools/zrkeel/ImageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzTemporaryFolder folder;
  const std::string in = folder.path() + "/in.png", out = folder.path() + "/out.png";
  if (std::FILE* file = std::fopen(in.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  try {
    auto image = zrkeel::cli::readPNG(in);
    if (image->pixelsWide() * image->pixelsHigh() > NSImage::kMaximumPixelCount) std::abort();
    image->pixelAtPoint({0, 0});
    zrkeel::cli::writePNG(*image, out);
  } catch (const std::runtime_error&) {
    // unreadable or unwritable: a one-line error in the tool
  }
  return 0;
}
