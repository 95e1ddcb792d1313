#pragma once

#include "zrkeel/platform/appkit/NSColor.h"

namespace zrkeel::platform::appkit {

// A colour ready for the raster backend: sRGB, straight alpha, each value in 0...1.
struct DrawableColor {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 0.0;
};

// Converts the colour components (without alpha) of one space into another through the
// spaces' ICC profiles. Values are not clamped.
void convertColor(const NSColorSpace& from, const CGFloat* in, const NSColorSpace& to,
                  CGFloat* out) noexcept;

// The colour as it is drawn: converted to sRGB, then clamped (NaN counts as 0).
DrawableColor drawableColor(const NSColor& color) noexcept;

}  // namespace zrkeel::platform::appkit
