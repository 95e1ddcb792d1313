#pragma once

#include <memory>
#include <vector>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// Colours at locations along a line, blended in the calibrated RGB space. Locations are
// usually 0 (the start) to 1 (the end); any finite values serve.
class ZR_EXPORT NSGradient {
 public:
  NSGradient() = delete;

  // From the starting colour at 0 to the ending colour at 1; absent when either is.
  static std::shared_ptr<NSGradient> initWithStartingColor(const std::shared_ptr<NSColor>& startingColor,
                                                           const std::shared_ptr<NSColor>& endingColor);
  // Colours spread evenly from 0 to 1; absent for fewer than two or a null one.
  static std::shared_ptr<NSGradient> initWithColors(const std::vector<std::shared_ptr<NSColor>>& colors);
  // Each colour at its location (in any order); absent for fewer than two colours, a
  // null colour, a count that is not the colours' or a location that is not finite.
  static std::shared_ptr<NSGradient> initWithColors(const std::vector<std::shared_ptr<NSColor>>& colors,
                                                    const std::vector<CGFloat>& locations);

  NSInteger numberOfColorStops() const noexcept { return static_cast<NSInteger>(stops_.size()); }
  // The stop at the index, in ascending order of location; nothing outside the stops.
  void getColor(std::shared_ptr<NSColor>* color, CGFloat* location, NSInteger index) const;

  // The colour at the location: the first stop's colour at or below the first
  // location (and for NaN), the last stop's at or above the last, and between two
  // stops their linear blend (alpha included). Stops at one location: the first wins
  // at the location, the last beyond it.
  std::shared_ptr<NSColor> interpolatedColorAtLocation(CGFloat location) const;

 private:
  struct Stop {
    std::shared_ptr<NSColor> color;  // in calibrated RGB
    CGFloat location;
  };
  explicit NSGradient(std::vector<Stop> stops) : stops_(std::move(stops)) {}

  std::vector<Stop> stops_;
};
