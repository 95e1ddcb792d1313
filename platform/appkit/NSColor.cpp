/*
 * Builds colours as a space plus a component vector with alpha last, reads them back as RGB, grey
 * or HSB, and hands them to the drawing state. Every factory ends in make, and no method changes a
 * colour afterwards, so one object can be shared by many holders. Conversion happens in
 * colorUsingColorSpace, which returns a new colour, or in the three setters, which store a
 * drawable form in the current drawing state. The accessors index the vector directly and rely on
 * its length matching the space.
 */
#include "zrkeel/platform/appkit/NSColor.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/detail/ColorConversion.h"
#include "platform/appkit/detail/GraphicsContextImpl.h"

std::shared_ptr<NSColor> NSColor::make(std::shared_ptr<NSColorSpace> space,
                                       std::vector<CGFloat> components) {
  // The constructor is private, so std::make_shared could not reach it; new is called inside this
  // member instead.
  return std::shared_ptr<NSColor>(new NSColor(std::move(space), std::move(components)));
}

std::shared_ptr<NSColor> NSColor::colorWithCalibratedRed(CGFloat red, CGFloat green, CGFloat blue,
                                                         CGFloat alpha) {
  return make(NSColorSpace::genericRGBColorSpace(), {red, green, blue, alpha});
}

std::shared_ptr<NSColor> NSColor::colorWithSRGBRed(CGFloat red, CGFloat green, CGFloat blue,
                                                   CGFloat alpha) {
  return make(NSColorSpace::sRGBColorSpace(), {red, green, blue, alpha});
}

std::shared_ptr<NSColor> NSColor::colorWithCalibratedWhite(CGFloat white, CGFloat alpha) {
  return make(NSColorSpace::genericGrayColorSpace(), {white, alpha});
}

std::shared_ptr<NSColor> NSColor::colorWithCalibratedHue(CGFloat hue, CGFloat saturation,
                                                         CGFloat brightness, CGFloat alpha) {
  // The usual hexcone model: hue picks one of six sectors, a hue of 1.0 equals 0.0.
  CGFloat h = hue - std::floor(hue);
  // An infinite or NaN hue gives NaN here, and converting NaN to int below would be undefined
  // behaviour.
  if (!std::isfinite(h)) h = 0.0;
  CGFloat sector = h * 6.0;
  // The remainder matters for a tiny negative hue: -1e-20 minus its floor rounds to 1.0, so sector
  // is 6 and must wrap to 0.
  int i = static_cast<int>(std::floor(sector)) % 6;
  CGFloat f = sector - std::floor(sector);
  CGFloat v = brightness;
  CGFloat p = v * (1.0 - saturation);
  CGFloat q = v * (1.0 - saturation * f);
  CGFloat t = v * (1.0 - saturation * (1.0 - f));
  CGFloat r = v, g = t, b = p;
  // For hue 0.25 with saturation and brightness 1, sector is 1.5, so i is 1, f is 0.5, p is 0 and
  // q is 0.5, giving RGB (0.5, 1, 0).
  switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
  return colorWithCalibratedRed(r, g, b, alpha);
}

std::shared_ptr<NSColor> NSColor::colorWithColorSpace(const std::shared_ptr<NSColorSpace>& space,
                                                      const CGFloat* components, NSInteger count) {
  // The count includes alpha, so it must be 4 for an RGB space and 2 for a grey one. The accessors
  // depend on this, as they do no bounds checks.
  if (!space || !components || count != space->numberOfColorComponents() + 1) return nullptr;
  return make(space, std::vector<CGFloat>(components, components + count));
}

std::shared_ptr<NSColor> NSColor::blackColor() {
  // Built on the first call and shared by later ones; the language makes this initialisation run
  // once even when threads race. The other named colours work the same way.
  static const auto color = colorWithCalibratedWhite(0.0, 1.0);
  return color;
}
std::shared_ptr<NSColor> NSColor::whiteColor() {
  static const auto color = colorWithCalibratedWhite(1.0, 1.0);
  return color;
}
std::shared_ptr<NSColor> NSColor::darkGrayColor() {
  static const auto color = colorWithCalibratedWhite(1.0 / 3.0, 1.0);
  return color;
}
std::shared_ptr<NSColor> NSColor::lightGrayColor() {
  static const auto color = colorWithCalibratedWhite(2.0 / 3.0, 1.0);
  return color;
}
std::shared_ptr<NSColor> NSColor::grayColor() {
  static const auto color = colorWithCalibratedWhite(0.5, 1.0);
  return color;
}
std::shared_ptr<NSColor> NSColor::clearColor() {
  static const auto color = colorWithCalibratedWhite(0.0, 0.0);
  return color;
}

void NSColor::getComponents(CGFloat* components) const noexcept {
  // The caller's buffer must have room for 2 values from a grey colour or 4 from an RGB one; a
  // null pointer is ignored.
  if (components) std::copy(components_.begin(), components_.end(), components);
}

namespace {
bool isGray(const NSColorSpace& space) { return space.colorSpaceModel() == NSColorSpaceModel::Gray; }
}  // namespace

CGFloat NSColor::redComponent() const noexcept { return components_[0]; }
CGFloat NSColor::greenComponent() const noexcept {
  // A grey colour holds only {white, alpha}: index 1 would read its alpha, and index 2, in
  // blueComponent, would run past the end.
  return isGray(*space_) ? components_[0] : components_[1];
}
CGFloat NSColor::blueComponent() const noexcept {
  return isGray(*space_) ? components_[0] : components_[2];
}
CGFloat NSColor::whiteComponent() const noexcept {
  if (isGray(*space_)) return components_[0];
  // A plain mean without luminance weights: pure green gives 1/3.
  return (components_[0] + components_[1] + components_[2]) / 3.0;
}

void NSColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const noexcept {
  if (red) *red = redComponent();
  if (green) *green = greenComponent();
  if (blue) *blue = blueComponent();
  if (alpha) *alpha = alphaComponent();
}

void NSColor::getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness,
                     CGFloat* alpha) const noexcept {
  CGFloat r = redComponent(), g = greenComponent(), b = blueComponent();
  CGFloat maxC = std::max({r, g, b});
  CGFloat minC = std::min({r, g, b});
  CGFloat delta = maxC - minC;
  CGFloat h = 0.0;
  // With equal components delta is 0, so the division is skipped and hue stays 0.
  if (delta > 0.0) {
    // The largest component picks the base offset, in sixths of the circle. RGB (0, 1, 1) takes
    // the green branch: 2 + (1 - 0) / 1 = 3, and 3 / 6 gives hue 0.5.
    if (maxC == r) {
      h = (g - b) / delta;
    } else if (maxC == g) {
      h = 2.0 + (b - r) / delta;
    } else {
      h = 4.0 + (r - g) / delta;
    }
    h /= 6.0;
    // Red largest with blue above green gives a negative hue: (1, 0, 0.5) yields -0.5 / 6, about
    // -0.083, which wraps to about 0.917.
    if (h < 0.0) h += 1.0;
  }
  if (hue) *hue = h;
  if (saturation) *saturation = maxC > 0.0 ? delta / maxC : 0.0;
  if (brightness) *brightness = maxC;
  if (alpha) *alpha = alphaComponent();
}

std::shared_ptr<NSColor> NSColor::colorUsingColorSpace(
    const std::shared_ptr<NSColorSpace>& space) const {
  if (!space) return nullptr;
  // Spaces are compared by pointer. A match copies the components unchanged, avoiding any rounding
  // from a conversion.
  if (space == space_) return make(space_, components_);
  std::vector<CGFloat> out(static_cast<size_t>(space->numberOfColorComponents()) + 1);
  zrkeel::platform::appkit::convertColor(*space_, components_.data(), *space, out.data());
  // Alpha is no part of the colour conversion, so it is carried over into the extra last slot
  // reserved above.
  out.back() = alphaComponent();
  return make(space, std::move(out));
}

void NSColor::set() const {
  if (auto* state = zrkeel::platform::appkit::currentDrawingState()) {
    // Converted once, then assigned to both, so fill and stroke start out identical.
    state->fill = state->stroke = zrkeel::platform::appkit::drawableColor(*this);
  }
}

void NSColor::setFill() const {
  if (auto* state = zrkeel::platform::appkit::currentDrawingState()) {
    state->fill = zrkeel::platform::appkit::drawableColor(*this);
  }
}

void NSColor::setStroke() const {
  if (auto* state = zrkeel::platform::appkit::currentDrawingState()) {
    state->stroke = zrkeel::platform::appkit::drawableColor(*this);
  }
}
