#pragma once

#include <cstdint>
#include <string>

namespace zrkeel::testing {

// Writes a valid PNG of one-bit grey pixels, all black, of the pixel size: a few
// kilobytes on disk for any size, as a file that declares a huge picture would be.
void writeBlackPNG(const std::string& path, std::uint32_t wide, std::uint32_t high);

}  // namespace zrkeel::testing
