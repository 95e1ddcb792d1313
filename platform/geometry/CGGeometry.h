#pragma once

#include "zrkeel/platform/Export.h"

// Geometry in points: double precision, origin at the lower left, y growing upwards.

using CGFloat = double;

struct CGPoint {
  CGFloat x = 0.0;
  CGFloat y = 0.0;
  friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
  CGFloat width = 0.0;
  CGFloat height = 0.0;
  friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
  friend bool operator==(const CGRect&, const CGRect&) = default;
};

using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
inline constexpr CGRect NSZeroRect{};

constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) { return {width, height}; }
constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return {{x, y}, {width, height}};
}
constexpr CGPoint NSMakePoint(CGFloat x, CGFloat y) { return {x, y}; }
constexpr CGSize NSMakeSize(CGFloat width, CGFloat height) { return {width, height}; }
constexpr CGRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return {{x, y}, {width, height}};
}

// The null rectangle: what an intersection of disjoint rectangles gives.
ZR_EXPORT extern const CGRect CGRectNull;
// The infinite rectangle.
ZR_EXPORT extern const CGRect CGRectInfinite;

// Exact comparisons, as the platform's functions make them.
ZR_EXPORT bool CGSizeEqualToSize(CGSize a, CGSize b) noexcept;
ZR_EXPORT bool CGPointEqualToPoint(CGPoint a, CGPoint b) noexcept;
ZR_EXPORT bool CGRectEqualToRect(CGRect a, CGRect b) noexcept;

// Edges of a rectangle, measured on its standardised form (non-negative size).
ZR_EXPORT CGFloat CGRectGetMinX(CGRect r) noexcept;
ZR_EXPORT CGFloat CGRectGetMaxX(CGRect r) noexcept;
ZR_EXPORT CGFloat CGRectGetMidX(CGRect r) noexcept;
ZR_EXPORT CGFloat CGRectGetMinY(CGRect r) noexcept;
ZR_EXPORT CGFloat CGRectGetMaxY(CGRect r) noexcept;
ZR_EXPORT CGFloat CGRectGetMidY(CGRect r) noexcept;
ZR_EXPORT CGFloat CGRectGetWidth(CGRect r) noexcept;
ZR_EXPORT CGFloat CGRectGetHeight(CGRect r) noexcept;

// The rectangle with a non-negative width and height covering the same area.
ZR_EXPORT CGRect CGRectStandardize(CGRect r) noexcept;
ZR_EXPORT bool CGRectIsNull(CGRect r) noexcept;
ZR_EXPORT bool CGRectIsInfinite(CGRect r) noexcept;
// True for the null rectangle and for rectangles of zero width or height.
ZR_EXPORT bool CGRectIsEmpty(CGRect r) noexcept;

// Each edge moved inwards by dx and dy; the null rectangle when the result would have
// a negative size.
ZR_EXPORT CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) noexcept;
ZR_EXPORT CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) noexcept;
// The smallest rectangle holding both; null rectangles are skipped, rectangles of zero
// size are not.
ZR_EXPORT CGRect CGRectUnion(CGRect a, CGRect b) noexcept;
// The common part, or the null rectangle when they do not meet.
ZR_EXPORT CGRect CGRectIntersection(CGRect a, CGRect b) noexcept;
// The smallest rectangle with whole-number edges that holds the rectangle.
ZR_EXPORT CGRect CGRectIntegral(CGRect r) noexcept;
ZR_EXPORT bool CGRectContainsPoint(CGRect r, CGPoint p) noexcept;
