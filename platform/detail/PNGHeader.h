#pragma once

#include <cstdint>
#include <optional>
#include <cstdio>

namespace zrkeel::platform {

// The pixel size a PNG file declares in its header, read without decoding anything;
// absent when the file does not start like a PNG. Reads from the start of the file and
// leaves it there.
struct PNGPixelSize {
  std::uint32_t wide = 0;
  std::uint32_t high = 0;
};
std::optional<PNGPixelSize> pngPixelSize(std::FILE* file);

}  // namespace zrkeel::platform
