/*
 * Records a path as a list of elements and paints it with cairo. fill and stroke take the current
 * context and its drawing state, give up if either is absent or the path is empty or out of range,
 * then set operator and colour, replay the elements and paint, all between a cairo save and
 * restore so that nothing leaks into later drawing. An element keeps its end point in points[0],
 * and the building methods, appendPath and fitsDevice must agree on that.
 */
#include "zrkeel/platform/appkit/NSBezierPath.h"

#include <cmath>

#include "platform/coregraphics/detail/DrawableGeometry.h"
#include "platform/appkit/detail/GraphicsContextImpl.h"

namespace {

using zrkeel::platform::appkit::DrawableColor;

void appendPath(cairo_t* cr, const std::vector<NSBezierPath::Element>& elements) {
  // cairo_save does not cover the current path, so one left over in the context would otherwise be
  // painted too.
  cairo_new_path(cr);
  for (const auto& e : elements) {
    switch (e.type) {
      case NSBezierPath::ElementType::MoveTo:
        cairo_move_to(cr, e.points[0].x, e.points[0].y);
        break;
      case NSBezierPath::ElementType::LineTo:
        cairo_line_to(cr, e.points[0].x, e.points[0].y);
        break;
      case NSBezierPath::ElementType::CurveTo:
        // The end point is stored first, but cairo takes it last, after both control points.
        cairo_curve_to(cr, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y,
                       e.points[0].x, e.points[0].y);
        break;
      case NSBezierPath::ElementType::ClosePath:
        cairo_close_path(cr);
        break;
    }
  }
}

// Whether the path's points, grown by the margin, stay in the range cairo rasterises
// exactly; a path beyond it is not drawn at all.
bool fitsDevice(cairo_t* cr, const std::vector<NSBezierPath::Element>& elements, double margin) {
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const auto& e : elements) {
    // The unused points of an element are zeros; counting them would wrongly pull the origin into
    // the bounds.
    const int count = e.type == NSBezierPath::ElementType::CurveTo ? 3
                      : e.type == NSBezierPath::ElementType::ClosePath ? 0
                                                                       : 1;
    for (int i = 0; i < count; ++i) {
      minX = std::fmin(minX, e.points[i].x);
      maxX = std::fmax(maxX, e.points[i].x);
      minY = std::fmin(minY, e.points[i].y);
      maxY = std::fmax(maxY, e.points[i].y);
    }
    for (int i = 0; i < count; ++i) {
      // fmin and fmax skip a NaN operand, so the bounds alone would not reveal a NaN coordinate.
      if (std::isnan(e.points[i].x) || std::isnan(e.points[i].y)) return false;
    }
  }
  if (minX > maxX) return true;  // no points: nothing to rasterise
  return zrkeel::platform::coregraphics::fitsDeviceRange(cr, minX, minY, maxX, maxY, margin);
}

void setSource(cairo_t* cr, const DrawableColor& c) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

}  // namespace

std::shared_ptr<NSBezierPath> NSBezierPath::bezierPathWithOvalInRect(CGRect rect) {
  // Four cubic arcs; kappa places the control points of a quarter circle.
  constexpr CGFloat kKappa = 0.5522847498307936;
  auto path = std::make_shared<NSBezierPath>();
  // A negative width or height is turned positive first, so the radii are not negative. A
  // rectangle {0, 0, 100, 50} gives radii 50 and 25 and centre (50, 25); the path starts at (100,
  // 25) and its first arc ends at (50, 50), with control points near (100, 38.8) and (77.6, 50).
  rect = CGRectStandardize(rect);
  CGFloat rx = rect.size.width * 0.5, ry = rect.size.height * 0.5;
  CGFloat cx = rect.origin.x + rx, cy = rect.origin.y + ry;
  CGFloat kx = rx * kKappa, ky = ry * kKappa;
  path->moveToPoint({cx + rx, cy});
  path->curveToPoint({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
  path->curveToPoint({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
  path->curveToPoint({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
  path->curveToPoint({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
  path->closePath();
  return path;
}

std::shared_ptr<NSBezierPath> NSBezierPath::bezierPathWithRect(CGRect rect) {
  auto path = std::make_shared<NSBezierPath>();
  // The rectangle is not standardised here: a negative width or height gives the same corners,
  // walked in another order.
  CGFloat x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
  path->moveToPoint({x, y});
  path->lineToPoint({x + w, y});
  path->lineToPoint({x + w, y + h});
  path->lineToPoint({x, y + h});
  path->closePath();
  return path;
}

void NSBezierPath::moveToPoint(CGPoint point) {
  elements_.push_back({ElementType::MoveTo, {point, {}, {}}});
}

void NSBezierPath::lineToPoint(CGPoint point) {
  elements_.push_back({ElementType::LineTo, {point, {}, {}}});
}

void NSBezierPath::curveToPoint(CGPoint end, CGPoint control1, CGPoint control2) {
  elements_.push_back({ElementType::CurveTo, {end, control1, control2}});
}

void NSBezierPath::closePath() { elements_.push_back({ElementType::ClosePath, {{}, {}, {}}}); }

void NSBezierPath::fill() const {
  using namespace zrkeel::platform::appkit;
  cairo_t* cr = currentCairo();
  DrawingState* state = currentDrawingState();
  if (!cr || !state || elements_.empty()) return;
  if (!fitsDevice(cr, elements_, 0.0)) return;
  cairo_save(cr);
  cairo_operator_t op = cairoOperator(state->operation);
  cairo_set_operator(cr, op);
  setSource(cr, state->fill);
  appendPath(cr, elements_);
  // Set before the branch because cairo_clip obeys the fill rule just as cairo_fill does, so both
  // ways cover the same area.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // An unbounded operator also changes pixels outside the shape being filled, so a plain
  // cairo_fill would alter the surroundings.
  if (isUnboundedOperator(op)) {
    cairo_clip(cr);  // confine the operation to the path
    cairo_paint(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void NSBezierPath::stroke() const {
  using namespace zrkeel::platform::appkit;
  cairo_t* cr = currentCairo();
  DrawingState* state = currentDrawingState();
  if (!cr || !state || elements_.empty()) return;
  // Checked before the margin is derived from the width: a width of 2 has half width 1, and ten
  // times that gives the margin 2 * 5 = 10.
  if (!std::isfinite(lineWidth_) || lineWidth_ < 0.0) return;
  // Miter joins reach out up to the miter limit (10) times half the line width.
  if (!fitsDevice(cr, elements_, lineWidth_ * 5.0)) return;
  cairo_save(cr);
  cairo_operator_t op = cairoOperator(state->operation);
  cairo_set_operator(cr, op);
  setSource(cr, state->stroke);
  cairo_set_line_width(cr, lineWidth_);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  appendPath(cr, elements_);
  if (isUnboundedOperator(op)) {
    // Confine the operation to the stroke's bounds.
    double x1, y1, x2, y2;
    // The extents depend on the path, line width, joins and caps, so all of these must be set by
    // now.
    cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    // The old path has to go first, or the clip would take in its filled area as well as the
    // rectangle.
    cairo_new_path(cr);
    cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
    cairo_clip(cr);
    // The path was replaced by the rectangle, and cairo_clip then consumed that, so the elements
    // are replayed for the stroke.
    appendPath(cr, elements_);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}
