#include "PixelLimits.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "zrkeel/platform/appkit/NSImage.h"

namespace zrkeel::cli {

void requireDrawableSize(CGSize size, CGFloat scale, const std::string& what) {
  const double wide = std::ceil(size.width * scale), high = std::ceil(size.height * scale);
  char text[200];
  if (!std::isfinite(wide) || !std::isfinite(high)) {
    std::snprintf(text, sizeof text, "%s would have no finite size", what.c_str());
  } else if (wide > NSImage::kMaximumPixelsPerSide || high > NSImage::kMaximumPixelsPerSide) {
    std::snprintf(text, sizeof text, "%s would be %.0f x %.0f pixels: more than the %lld pixels a side an image may have",
                  what.c_str(), wide, high, static_cast<long long>(NSImage::kMaximumPixelsPerSide));
  } else if (wide * high > static_cast<double>(NSImage::kMaximumPixelCount)) {
    std::snprintf(text, sizeof text, "%s would be %.0f x %.0f pixels: more than the %lld pixels an image may have",
                  what.c_str(), wide, high, static_cast<long long>(NSImage::kMaximumPixelCount));
  } else {
    return;
  }
  throw std::runtime_error(text);
}

}  // namespace zrkeel::cli
