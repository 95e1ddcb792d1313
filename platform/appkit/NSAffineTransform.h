#pragma once

#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// The six numbers of an affine transform: a point (x, y) maps to
// (m11 x + m21 y + tX, m12 x + m22 y + tY).
struct NSAffineTransformStruct {
  CGFloat m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0, tX = 0.0, tY = 0.0;
  friend bool operator==(const NSAffineTransformStruct&, const NSAffineTransformStruct&) = default;
};

// An affine transform of the drawing coordinates. Each translate or scale applies
// before what the transform already holds, so after translateXBy(tx, ty) and then
// scaleXBy(sx, sy) a point (x, y) lands at (tx + sx x, ty + sy y).
class ZR_EXPORT NSAffineTransform {
 public:
  // The identity.
  NSAffineTransform() = default;
  explicit NSAffineTransform(const NSAffineTransformStruct& matrix) : matrix_(matrix) {}

  void translateXBy(CGFloat deltaX, CGFloat deltaY) noexcept;
  void scaleXBy(CGFloat scaleX, CGFloat scaleY) noexcept;
  void scaleBy(CGFloat scale) noexcept { scaleXBy(scale, scale); }
  // Applies other before this transform: the result maps p to this(other(p)).
  void prependTransform(const NSAffineTransform& other) noexcept;
  // Applies other after this transform: the result maps p to other(this(p)).
  void appendTransform(const NSAffineTransform& other) noexcept;

  CGPoint transformPoint(CGPoint point) const noexcept;
  CGSize transformSize(CGSize size) const noexcept;

  const NSAffineTransformStruct& transformStruct() const noexcept { return matrix_; }
  void setTransformStruct(const NSAffineTransformStruct& matrix) noexcept { matrix_ = matrix; }

  // Combines the transform with the current context's, so that drawing afterwards goes
  // through this transform first; unlockFocus or restoreGraphicsState undoes it.
  // Nothing happens without a current context or with a transform that cannot be
  // inverted (or is not finite).
  void concat() const noexcept;

 private:
  NSAffineTransformStruct matrix_;
};
