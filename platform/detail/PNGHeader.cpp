/*
 * Checks a stream's first 24 bytes for a PNG opening and takes the declared width and height from
 * them.
 */
#include "platform/detail/PNGHeader.h"

#include <cstdio>
#include <cstring>

namespace zrkeel::platform {
namespace {

std::uint32_t bigEndian(const unsigned char* p) {
  // Each byte is widened before shifting, so 0x80 or more never reaches an int's sign bit; 00 00
  // 01 00 gives 256.
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

}  // namespace

std::optional<PNGPixelSize> pngPixelSize(std::FILE* file) {
  // The signature, then the IHDR chunk: its length, type, width and height.
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char header[24];
  std::rewind(file);
  const bool whole = std::fread(header, 1, sizeof header, file) == sizeof header;
  // Before the checks, so failures rewind too; this also clears the end-of-file flag a short read
  // sets.
  std::rewind(file);
  if (!whole) return std::nullopt;
  if (std::memcmp(header, kSignature, sizeof kSignature) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0) {
    return std::nullopt;
  }
  return PNGPixelSize{bigEndian(header + 16), bigEndian(header + 20)};
}

}  // namespace zrkeel::platform
