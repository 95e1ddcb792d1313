/*
 * Checks pixel sizes against the limits NSImage declares and words the error; requireDrawableSize
 * converts points to pixels first.
 */
#include "PixelLimits.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "zrkeel/platform/appkit/NSImage.h"

namespace zrkeel::cli {

std::optional<std::string> exceededDrawingLimit(double wide, double high) {
  if (wide > NSImage::kMaximumPixelsPerSide || high > NSImage::kMaximumPixelsPerSide) {
    return "more than the " + std::to_string(NSImage::kMaximumPixelsPerSide) + " pixels a side an image may have";
  }
  // Multiplied as doubles, so large sides cannot overflow an integer. 20000 x 20000 passes the
  // side check but fails here.
  if (wide * high > static_cast<double>(NSImage::kMaximumPixelCount)) {
    return "more than the " + std::to_string(NSImage::kMaximumPixelCount) + " pixels an image may have";
  }
  return std::nullopt;
}

void requireDrawableSize(CGSize size, CGFloat scale, const std::string& what) {
  // Rounded up, as a partly covered pixel counts whole: 10.5 points at scale 1 need 11.
  const double wide = std::ceil(size.width * scale), high = std::ceil(size.height * scale);
  char text[200];
  // Comes first because NaN compares false with every limit and would pass as drawable.
  if (!std::isfinite(wide) || !std::isfinite(high)) {
    std::snprintf(text, sizeof text, "%s would have no finite size", what.c_str());
  } else if (auto limit = exceededDrawingLimit(wide, high)) {
    std::snprintf(text, sizeof text, "%s would be %.0f x %.0f pixels: %s", what.c_str(), wide, high, limit->c_str());
  } else {
    return;
  }
  throw std::runtime_error(text);
}

}  // namespace zrkeel::cli
