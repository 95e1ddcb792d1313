/*
 * Shrinks a rectangle of an ARGB32 surface by averaging blocks of pixels, working on the raw pixel
 * words. Each row of output blocks is summed in source row order when its blocks are small, and
 * block by block when they are larger. Both paths divide by the number of pixels really in the
 * block, so cut-off edge blocks don't darken.
 */
#include "platform/appkit/detail/ImageReduction.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace zrkeel::platform::appkit {

CairoSurfacePtr surfaceReducedByWholeFactors(cairo_surface_t* source, int x, int y, int wide, int high,
                                             int factorX, int factorY) noexcept {
  // The rectangle isn't checked against the source's bounds: the caller must keep it inside, since
  // rows are read straight from memory.
  if (cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32 || wide <= 0 || high <= 0 ||
      factorX <= 0 || factorY <= 0) {
    return nullptr;
  }
  // Rounds up so that a partial block gets a pixel: 10 wide by a factor of 4 gives 3 columns, of
  // 4, 4 and 2 pixels.
  const int outWide = (wide + factorX - 1) / factorX;
  const int outHigh = (high + factorY - 1) / factorY;
  // The sums first: without memory for them nothing else has been made.
  std::vector<std::uint64_t> sums;
  try {
    sums.resize(static_cast<std::size_t>(outWide) * 2);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  CairoSurfacePtr reduced(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outWide, outHigh));
  if (cairo_surface_status(reduced.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_t* out = reduced.get();
  // Finishes drawing still pending on the source before its memory is read directly.
  cairo_surface_flush(source);
  const unsigned char* from = cairo_image_surface_get_data(source);
  const int fromStride = cairo_image_surface_get_stride(source);
  unsigned char* to = cairo_image_surface_get_data(out);
  const int toStride = cairo_image_surface_get_stride(out);

  // Per output column, the sums of a block row by row: two channels in each 64-bit
  // word (16-bit lanes of blue and red, of green and alpha), which hold up to 256
  // samples; larger blocks spill into plain sums.
  const bool packed = static_cast<std::int64_t>(factorX) * factorY <= 256;
  for (int outRow = 0; outRow < outHigh; ++outRow) {
    const int rowBegin = outRow * factorY;
    const int rows = std::min(factorY, high - rowBegin);
    std::fill(sums.begin(), sums.end(), 0);
    if (packed) {
      for (int r = 0; r < rows; ++r) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(
            from + static_cast<std::size_t>(y + rowBegin + r) * fromStride) + x;
        // i runs on from block to block, so each source row is read once from left to right.
        for (int column = 0, i = 0; column < outWide; ++column) {
          const int end = std::min(i + factorX, wide);
          std::uint64_t blueRed = 0, greenAlpha = 0;
          for (; i < end; ++i) {
            // A lane reaches at most 256 * 255 = 65280, below 65536, so blue never carries into
            // red.
            blueRed += pixels[i] & 0x00FF00FFu;
            greenAlpha += (pixels[i] >> 8) & 0x00FF00FFu;
          }
          sums[2 * column] += blueRed;
          sums[2 * column + 1] += greenAlpha;
        }
      }
    }
    auto* target = reinterpret_cast<std::uint32_t*>(to + static_cast<std::size_t>(outRow) * toStride);
    for (int column = 0; column < outWide; ++column) {
      const int columns = std::min(factorX, wide - column * factorX);
      const std::uint32_t count = static_cast<std::uint32_t>(columns * rows);
      std::uint32_t channel[4];  // blue, green, red, alpha
      if (packed) {
        channel[0] = static_cast<std::uint32_t>(sums[2 * column] & 0xFFFF);
        channel[2] = static_cast<std::uint32_t>(sums[2 * column] >> 16);
        channel[1] = static_cast<std::uint32_t>(sums[2 * column + 1] & 0xFFFF);
        channel[3] = static_cast<std::uint32_t>(sums[2 * column + 1] >> 16);
      } else {
        // Each block is read on its own here, with one 64-bit total per channel in place of the
        // lanes.
        std::uint64_t total[4] = {0, 0, 0, 0};
        for (int r = 0; r < rows; ++r) {
          const auto* pixels = reinterpret_cast<const std::uint32_t*>(
              from + static_cast<std::size_t>(y + rowBegin + r) * fromStride) + x + column * factorX;
          for (int i = 0; i < columns; ++i) {
            for (int c = 0; c < 4; ++c) total[c] += (pixels[i] >> (8 * c)) & 0xFF;
          }
        }
        for (int c = 0; c < 4; ++c) channel[c] = static_cast<std::uint32_t>((total[c] + count / 2) / count);
        target[column] = channel[0] | channel[1] << 8 | channel[2] << 16 | channel[3] << 24;
        continue;
      }
      std::uint32_t value = 0;
      // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3.
      // All channels round alike, so a premultiplied colour stays no greater than its alpha.
      for (int c = 0; c < 4; ++c) value |= ((channel[c] + count / 2) / count) << (8 * c);
      target[column] = value;
    }
  }
  // Tells cairo that the pixels were written behind its back.
  cairo_surface_mark_dirty(out);
  return reduced;
}

}  // namespace zrkeel::platform::appkit
