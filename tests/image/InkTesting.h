#pragma once

#include <cmath>
#include <functional>

#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/ImageTesting.h"

// Where drawing landed in an image: the pixels that pass a test, read back through the
// platform API at pixel centres (lower-left origin).
namespace zrkeel::testing {

struct Ink {
  int count = 0;
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;  // pixel edges
  double centreX() const { return (minX + maxX) / 2; }
  double centreY() const { return (minY + maxY) / 2; }
  double width() const { return count ? maxX - minX : 0; }
  double height() const { return count ? maxY - minY : 0; }
};

inline Ink inkOf(const NSImage& image, const std::function<bool(const NSImagePixel&)>& isInk) {
  Ink ink;
  for (std::int64_t y = 0; y < image.pixelsHigh(); ++y) {
    for (std::int64_t x = 0; x < image.pixelsWide(); ++x) {
      auto p = image.pixelAtPoint({x + 0.5, y + 0.5});
      if (!p || !isInk(*p)) continue;
      ++ink.count;
      ink.minX = std::fmin(ink.minX, double(x));
      ink.minY = std::fmin(ink.minY, double(y));
      ink.maxX = std::fmax(ink.maxX, double(x + 1));
      ink.maxY = std::fmax(ink.maxY, double(y + 1));
    }
  }
  return ink;
}

// The centre of mass of the pixels, each weighed by weight(pixel) (0 for none).
inline CGPoint centroidOf(const NSImage& image, const std::function<double(const NSImagePixel&)>& weight) {
  double sx = 0, sy = 0, sw = 0;
  for (std::int64_t y = 0; y < image.pixelsHigh(); ++y) {
    for (std::int64_t x = 0; x < image.pixelsWide(); ++x) {
      auto p = image.pixelAtPoint({x + 0.5, y + 0.5});
      double w = p ? weight(*p) : 0.0;
      sx += w * (x + 0.5);
      sy += w * (y + 0.5);
      sw += w;
    }
  }
  return sw > 0 ? CGPoint{sx / sw, sy / sw} : CGPoint{-1, -1};
}

inline bool isWhitish(const NSImagePixel& p) { return p.alpha == 255 && p.red > 200 && p.green > 200 && p.blue > 200; }
inline bool isOpaqueInk(const NSImagePixel& p) { return p.alpha > 128; }

}  // namespace zrkeel::testing
