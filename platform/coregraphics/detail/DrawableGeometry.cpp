/*
 * Screens a draw's numbers before cairo acts on them: a matrix is tested, a rectangle is cut down
 * to the current clip, and a padded box is measured in device pixels. The three checks share no
 * state and only read the context, so a refused draw leaves it unchanged.
 */
#include "platform/coregraphics/detail/DrawableGeometry.h"

#include <cmath>

namespace zrkeel::platform::coregraphics {

bool isUsableMatrix(const cairo_matrix_t& m) noexcept {
  for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) {
    if (!std::isfinite(v)) return false;
  }
  cairo_matrix_t inverse = m;
  if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
  // Finite entries can still have an inverse that overflows: xx = 1e-200 with x0 = 1e200 needs an
  // inverse x0 of -1e400.
  for (double v : {inverse.xx, inverse.yx, inverse.xy, inverse.yy, inverse.x0, inverse.y0}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

std::optional<CGRect> rectInsideClip(cairo_t* cr, CGRect rect) noexcept {
  // fmin and fmax drop a NaN operand, so a NaN origin would turn into the clip's own edges.
  // Infinities may pass, since the clip cuts them.
  for (double v : {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}) {
    if (std::isnan(v)) return std::nullopt;
  }
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  // A negative size is turned round: origin 10 with width -4 gives left 6 and right 10.
  const double left = std::fmin(rect.origin.x, rect.origin.x + rect.size.width);
  const double right = std::fmax(rect.origin.x, rect.origin.x + rect.size.width);
  const double bottom = std::fmin(rect.origin.y, rect.origin.y + rect.size.height);
  const double top = std::fmax(rect.origin.y, rect.origin.y + rect.size.height);
  const double l = std::fmax(left, x1), r = std::fmin(right, x2);
  const double b = std::fmax(bottom, y1), t = std::fmin(top, y2);
  if (!(r > l && t > b)) return std::nullopt;
  return CGRect{{l, b}, {r - l, t - b}};
}

bool fitsDeviceRange(cairo_t* cr, double minX, double minY, double maxX, double maxY, double margin) noexcept {
  for (double v : {minX, minY, maxX, maxY, margin}) {
    if (!std::isfinite(v)) return false;
  }
  // Rotation or shear can carry any corner farthest out, so all four are tested.
  const double corners[4][2] = {{minX - margin, minY - margin},
                                {maxX + margin, minY - margin},
                                {minX - margin, maxY + margin},
                                {maxX + margin, maxY + margin}};
  for (const auto& corner : corners) {
    double x = corner[0], y = corner[1];
    cairo_user_to_device(cr, &x, &y);
    if (!(std::fabs(x) <= kDeviceCoordinateLimit && std::fabs(y) <= kDeviceCoordinateLimit)) return false;
  }
  return true;
}

}  // namespace zrkeel::platform::coregraphics
