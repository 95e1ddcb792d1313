/*
 * Makes a lighter or darker shade by moving a colour's brightness by 0.1 and building a new
 * calibrated colour, whatever space the input had. Hue and saturation are kept, and a null colour
 * gives null.
 */
#include "zrkeel/ColorShading.h"

#include <algorithm>

#include "platform/detail/Boundary.h"

namespace ColorShading {
namespace {

constexpr CGFloat kStep = 0.1;

struct HSBA {
  CGFloat hue = 0.0, saturation = 0.0, brightness = 0.0, alpha = 0.0;
};

HSBA hsbaOf(const NSColor& color) {
  HSBA v;  // preset to zeros: they stand if the query writes nothing
  color.getHue(&v.hue, &v.saturation, &v.brightness, &v.alpha);
  return v;
}

}  // namespace

std::shared_ptr<NSColor> lighterColorForColor(const std::shared_ptr<NSColor>& color) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSColor> {
    if (!color) return nullptr;
    HSBA v = hsbaOf(*color);
    // The cap holds at full brightness: 0.95 gives 1.0, not 1.05, and white stays white.
    CGFloat brightness = std::min(1.0, v.brightness + kStep);
    return NSColor::colorWithCalibratedHue(v.hue, v.saturation, brightness, v.alpha);
  });
}

std::shared_ptr<NSColor> darkerColorForColor(const std::shared_ptr<NSColor>& color) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSColor> {
    if (!color) return nullptr;
    HSBA v = hsbaOf(*color);
    CGFloat brightness = v.brightness - kStep;
    // Brightness 0.05 would become -0.05, so it stops at black.
    if (brightness <= 0.0) brightness = 0.0;
    // The darker shade of a fully transparent colour is opaque.
    CGFloat alpha = v.alpha == 0.0 ? 1.0 : v.alpha;
    return NSColor::colorWithCalibratedHue(v.hue, v.saturation, brightness, alpha);
  });
}

}  // namespace ColorShading
