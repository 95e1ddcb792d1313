#pragma once

#include <memory>
#include <vector>

#include "zrkeel/platform/appkit/NSColorSpace.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// An immutable colour in a colour space. Components are kept exactly as given: no
// clamping and no rounding until the colour is drawn, when it is converted to the
// destination's space and clamped to 0...1.
class ZR_EXPORT NSColor {
 public:
  NSColor() = delete;

  static std::shared_ptr<NSColor> colorWithCalibratedRed(CGFloat red, CGFloat green, CGFloat blue,
                                                         CGFloat alpha);
  static std::shared_ptr<NSColor> colorWithSRGBRed(CGFloat red, CGFloat green, CGFloat blue,
                                                   CGFloat alpha);
  static std::shared_ptr<NSColor> colorWithCalibratedWhite(CGFloat white, CGFloat alpha);
  // Hue, saturation and brightness in 0...1; the colour is kept in calibrated RGB.
  static std::shared_ptr<NSColor> colorWithCalibratedHue(CGFloat hue, CGFloat saturation,
                                                         CGFloat brightness, CGFloat alpha);
  // Components in the space's order followed by alpha. Absent when the space is absent,
  // the components are missing or count is not the space's component count plus one.
  static std::shared_ptr<NSColor> colorWithColorSpace(const std::shared_ptr<NSColorSpace>& space,
                                                      const CGFloat* components, NSInteger count);

  // Named colours, in the calibrated white space.
  static std::shared_ptr<NSColor> blackColor();
  static std::shared_ptr<NSColor> whiteColor();
  static std::shared_ptr<NSColor> darkGrayColor();  // grey level 1/3
  static std::shared_ptr<NSColor> lightGrayColor();  // grey level 2/3
  static std::shared_ptr<NSColor> grayColor();  // grey level 1/2
  static std::shared_ptr<NSColor> clearColor();  // grey level 0, alpha 0

  std::shared_ptr<NSColorSpace> colorSpace() const noexcept { return space_; }
  NSInteger numberOfComponents() const noexcept { return static_cast<NSInteger>(components_.size()); }
  // Copies numberOfComponents() values, alpha last.
  void getComponents(CGFloat* components) const noexcept;

  // RGB accessors; a grey colour answers its grey level for each of the three.
  CGFloat redComponent() const noexcept;
  CGFloat greenComponent() const noexcept;
  CGFloat blueComponent() const noexcept;
  CGFloat whiteComponent() const noexcept;  // the grey level, or the RGB mean
  CGFloat alphaComponent() const noexcept { return components_.back(); }
  void getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const noexcept;
  // The HSB components of the colour's RGB values (a grey colour counts as R = G = B).
  // Any pointer may be null.
  void getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness,
              CGFloat* alpha) const noexcept;

  // The same colour in another space, converted with the spaces' profiles; absent when
  // the space is absent.
  std::shared_ptr<NSColor> colorUsingColorSpace(const std::shared_ptr<NSColorSpace>& space) const;

  // Makes the colour the current context's fill and stroke colour (nothing without a
  // current context on this thread).
  void set() const;
  void setFill() const;
  void setStroke() const;

 private:
  NSColor(std::shared_ptr<NSColorSpace> space, std::vector<CGFloat> components)
      : space_(std::move(space)), components_(std::move(components)) {}
  static std::shared_ptr<NSColor> make(std::shared_ptr<NSColorSpace> space,
                                       std::vector<CGFloat> components);

  std::shared_ptr<NSColorSpace> space_;
  std::vector<CGFloat> components_;  // colour components then alpha
};
