/*
 * Fits a rectangle to whole-number edges inside a maximum size, and centres a size in a rectangle.
 */
#include <cmath>

#include "foundation_interface/ZRFoundation.h"

CGRect ZRCGIntegralRectWithMaxiumum(CGRect rect, CGSize maximum) noexcept {
  if (CGRectIsNull(rect)) return CGRectNull;
  if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) ||
      !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height)) {
    return CGRectNull;
  }
  // A width of 10.7 allows 10; a negative, infinite or NaN one allows 0.
  CGFloat maxWidth = std::isfinite(maximum.width) && maximum.width > 0 ? std::floor(maximum.width) : 0;
  CGFloat maxHeight =
      std::isfinite(maximum.height) && maximum.height > 0 ? std::floor(maximum.height) : 0;
  CGRect bounds = CGRectMake(0, 0, maxWidth, maxHeight);
  // Rounding outwards comes first: edges 1.2 and 4.7 become 1 and 5, then are cut to the bounds.
  CGRect clamped = CGRectIntersection(CGRectIntegral(rect), bounds);
  if (CGRectIsNull(clamped)) return CGRectNull;
  return clamped;
}

CGRect ZRCenteredRectWithInRect(CGSize size, CGRect rect) noexcept {
  return CGRectMake(rect.origin.x + (rect.size.width - size.width) * 0.5,
                    rect.origin.y + (rect.size.height - size.height) * 0.5, size.width, size.height);
}
