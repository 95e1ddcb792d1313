/*
 * Does rectangle arithmetic on copies, leaving the caller's values alone. Operations such as
 * inset, union and intersection first set the null rectangle apart, as its infinite origin would
 * spoil the sums. They then standardize, so that the edges are simply the origin and the origin
 * plus the size.
 */
#include "zrkeel/platform/geometry/CGGeometry.h"

#include <cmath>
#include <limits>

namespace {
constexpr CGFloat kInf = std::numeric_limits<CGFloat>::infinity();
// Half the largest finite value, so that a width of twice this is still finite.
constexpr CGFloat kHalfMax = std::numeric_limits<CGFloat>::max() / 2;
}  // namespace

// The platform's own values: the null rectangle sits at infinity with a zero size, the
// infinite rectangle spans half the range on each side of the origin.
const CGRect CGRectNull = {{kInf, kInf}, {0.0, 0.0}};
const CGRect CGRectInfinite = {{-kHalfMax, -kHalfMax}, {2 * kHalfMax, 2 * kHalfMax}};

bool CGSizeEqualToSize(CGSize a, CGSize b) noexcept {
  return a.width == b.width && a.height == b.height;
}
bool CGPointEqualToPoint(CGPoint a, CGPoint b) noexcept { return a.x == b.x && a.y == b.y; }
bool CGRectEqualToRect(CGRect a, CGRect b) noexcept {
  // Null is told by the origin alone, so two null rectangles are equal whatever their sizes.
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
  // Two ways of writing the same area compare equal here, unlike with operator==, which compares
  // the fields as they stand.
  CGRect sa = CGRectStandardize(a);
  CGRect sb = CGRectStandardize(b);
  return CGPointEqualToPoint(sa.origin, sb.origin) && CGSizeEqualToSize(sa.size, sb.size);
}

CGRect CGRectStandardize(CGRect r) noexcept {
  // An x of 10 with a width of -4 becomes 6 with a width of 4: the same span, from 6 to 10.
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}

CGFloat CGRectGetMinX(CGRect r) noexcept { return CGRectStandardize(r).origin.x; }
CGFloat CGRectGetMaxX(CGRect r) noexcept {
  r = CGRectStandardize(r);
  return r.origin.x + r.size.width;
}
CGFloat CGRectGetMidX(CGRect r) noexcept {
  r = CGRectStandardize(r);
  return r.origin.x + r.size.width * 0.5;
}
CGFloat CGRectGetMinY(CGRect r) noexcept { return CGRectStandardize(r).origin.y; }
CGFloat CGRectGetMaxY(CGRect r) noexcept {
  r = CGRectStandardize(r);
  return r.origin.y + r.size.height;
}
CGFloat CGRectGetMidY(CGRect r) noexcept {
  r = CGRectStandardize(r);
  return r.origin.y + r.size.height * 0.5;
}
CGFloat CGRectGetWidth(CGRect r) noexcept { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) noexcept { return std::fabs(r.size.height); }

bool CGRectIsNull(CGRect r) noexcept {
  return std::isinf(r.origin.x) && r.origin.x > 0 && std::isinf(r.origin.y) && r.origin.y > 0;
}
bool CGRectIsInfinite(CGRect r) noexcept {
  return r.origin.x == CGRectInfinite.origin.x && r.origin.y == CGRectInfinite.origin.y &&
         r.size.width == CGRectInfinite.size.width && r.size.height == CGRectInfinite.size.height;
}
bool CGRectIsEmpty(CGRect r) noexcept {
  // A negative size is not empty, since it covers an area once standardized; a NaN size is.
  return CGRectIsNull(r) || r.size.width == 0.0 || r.size.height == 0.0 ||
         std::isnan(r.size.width) || std::isnan(r.size.height);
}

CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) noexcept {
  if (CGRectIsNull(r)) return CGRectNull;
  r = CGRectStandardize(r);
  r.origin.x += dx;
  r.origin.y += dy;
  // Twice, because both edges move. A width of 10 becomes 4 with dx 3 and 0 with dx 5, which is
  // kept; dx 6 gives -2, hence null. A negative dx widens the rectangle.
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  if (r.size.width < 0 || r.size.height < 0) return CGRectNull;
  return r;
}

CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) noexcept {
  if (CGRectIsNull(r)) return CGRectNull;
  // The size is untouched, so a negative one stays negative.
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}

CGRect CGRectUnion(CGRect a, CGRect b) noexcept {
  // The other rectangle is returned as given, not standardized.
  if (CGRectIsNull(a)) return b;
  if (CGRectIsNull(b)) return a;
  a = CGRectStandardize(a);
  b = CGRectStandardize(b);
  CGFloat minX = std::fmin(a.origin.x, b.origin.x);
  CGFloat minY = std::fmin(a.origin.y, b.origin.y);
  CGFloat maxX = std::fmax(a.origin.x + a.size.width, b.origin.x + b.size.width);
  CGFloat maxY = std::fmax(a.origin.y + a.size.height, b.origin.y + b.size.height);
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

CGRect CGRectIntersection(CGRect a, CGRect b) noexcept {
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
  a = CGRectStandardize(a);
  b = CGRectStandardize(b);
  CGFloat minX = std::fmax(a.origin.x, b.origin.x);
  CGFloat minY = std::fmax(a.origin.y, b.origin.y);
  CGFloat maxX = std::fmin(a.origin.x + a.size.width, b.origin.x + b.size.width);
  CGFloat maxY = std::fmin(a.origin.y + a.size.height, b.origin.y + b.size.height);
  // Negated comparisons, so that a NaN edge gives null as well. Equal edges pass: spans 0 to 5 and
  // 5 to 9 meet in a rectangle of zero width at 5.
  if (!(maxX >= minX) || !(maxY >= minY)) return CGRectNull;
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

CGRect CGRectIntegral(CGRect r) noexcept {
  if (CGRectIsNull(r)) return CGRectNull;
  r = CGRectStandardize(r);
  // Rounds the edges, not the size: x 1.5 with width 2 spans 1.5 to 3.5 and becomes 1 to 4, width
  // 3. Keeping the width of 2 would cut off the end.
  CGFloat minX = std::floor(r.origin.x);
  CGFloat minY = std::floor(r.origin.y);
  CGFloat maxX = std::ceil(r.origin.x + r.size.width);
  CGFloat maxY = std::ceil(r.origin.y + r.size.height);
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

bool CGRectContainsPoint(CGRect r, CGPoint p) noexcept {
  if (CGRectIsNull(r)) return false;
  r = CGRectStandardize(r);
  // The lower edges belong to the rectangle and the upper ones do not, so a point on the border of
  // two adjoining rectangles is in just one, and a rectangle of zero size holds none.
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
         p.y < r.origin.y + r.size.height;
}
