/*
 * Builds up an affine transform, applies it to points and sizes, and can multiply it into the
 * current cairo context. Changes go through compose, whose second argument acts on a point first:
 * translate, scale and prepend pass the new transform second, append passes it first.
 */
#include "zrkeel/platform/appkit/NSAffineTransform.h"

#include <cairo.h>

#include <cmath>

#include "platform/appkit/detail/GraphicsContextImpl.h"

namespace {

// a(b(p)) as one transform.
NSAffineTransformStruct compose(const NSAffineTransformStruct& a, const NSAffineTransformStruct& b) {
  // Translation by (10, 0) composed with a scale of 2 gives m11 = 2 and tX = 10, so x = 3 lands at
  // 16.
  return {
      a.m11 * b.m11 + a.m21 * b.m12,
      a.m12 * b.m11 + a.m22 * b.m12,
      a.m11 * b.m21 + a.m21 * b.m22,
      a.m12 * b.m21 + a.m22 * b.m22,
      a.m11 * b.tX + a.m21 * b.tY + a.tX,
      a.m12 * b.tX + a.m22 * b.tY + a.tY,
  };
}

// The cairo matrix of a transform that drawing may use: finite and invertible.
bool usableMatrix(const NSAffineTransformStruct& t, cairo_matrix_t* m) {
  for (double v : {t.m11, t.m12, t.m21, t.m22, t.tX, t.tY}) {
    if (!std::isfinite(v)) return false;
  }
  cairo_matrix_init(m, t.m11, t.m12, t.m21, t.m22, t.tX, t.tY);
  // cairo_matrix_invert overwrites its argument, so the test runs on a copy and m keeps the
  // forward matrix.
  cairo_matrix_t inverse = *m;
  return cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

void NSAffineTransform::translateXBy(CGFloat deltaX, CGFloat deltaY) noexcept {
  matrix_ = compose(matrix_, {1.0, 0.0, 0.0, 1.0, deltaX, deltaY});
}

void NSAffineTransform::scaleXBy(CGFloat scaleX, CGFloat scaleY) noexcept {
  matrix_ = compose(matrix_, {scaleX, 0.0, 0.0, scaleY, 0.0, 0.0});
}

void NSAffineTransform::prependTransform(const NSAffineTransform& other) noexcept {
  matrix_ = compose(matrix_, other.matrix_);
}

void NSAffineTransform::appendTransform(const NSAffineTransform& other) noexcept {
  matrix_ = compose(other.matrix_, matrix_);
}

CGPoint NSAffineTransform::transformPoint(CGPoint p) const noexcept {
  const auto& t = matrix_;
  return {t.m11 * p.x + t.m21 * p.y + t.tX, t.m12 * p.x + t.m22 * p.y + t.tY};
}

// A size has no position, so tX and tY are left out.
CGSize NSAffineTransform::transformSize(CGSize s) const noexcept {
  const auto& t = matrix_;
  return {t.m11 * s.width + t.m21 * s.height, t.m12 * s.width + t.m22 * s.height};
}

void NSAffineTransform::concat() const noexcept {
  cairo_t* cr = zrkeel::platform::appkit::currentCairo();
  cairo_matrix_t m;
  // cairo_transform with a matrix that cannot be inverted would put the context into a lasting
  // error state.
  if (!cr || !usableMatrix(matrix_, &m)) return;
  cairo_transform(cr, &m);
}
