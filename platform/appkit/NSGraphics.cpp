#include "platform/appkit/NSGraphics.h"

#include <cmath>

#include "platform/coregraphics/detail/DrawableGeometry.h"
#include "platform/appkit/detail/GraphicsContextImpl.h"

namespace {

// Paints the current fill colour with the operation through the clip set up by the
// caller, so that even unbounded operations change only what the clip lets through.
void paintFillThroughClip(cairo_t* cr, const zrkeel::platform::DrawingState& state,
                          NSCompositingOperation operation) {
  cairo_set_operator(cr, zrkeel::platform::cairoOperator(operation));
  const auto& c = state.fill;
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
  cairo_paint(cr);
}

// Whether the rectangle lies on whole device pixels, unrotated: then a fill of it
// covers each pixel wholly or not at all.
bool coversWholePixels(cairo_t* cr, CGRect rect) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0.0 || m.yx != 0.0) return false;
  double x0 = rect.origin.x, y0 = rect.origin.y;
  double x1 = rect.origin.x + rect.size.width, y1 = rect.origin.y + rect.size.height;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  for (double v : {x0, y0, x1, y1}) {
    if (!std::isfinite(v) || v != std::round(v) || std::fabs(v) > 1e9) return false;
  }
  return true;
}

}  // namespace

void NSRectFillUsingOperation(CGRect rect, NSCompositingOperation operation) {
  using namespace zrkeel::platform;
  cairo_t* cr = currentCairo();
  DrawingState* state = currentDrawingState();
  if (!cr || !state) return;
  const auto shown = rectInsideClip(cr, rect);
  if (!shown) return;
  cairo_save(cr);
  cairo_rectangle(cr, shown->origin.x, shown->origin.y, shown->size.width, shown->size.height);
  const cairo_operator_t op = cairoOperator(operation);
  if (!isUnboundedOperator(op) && coversWholePixels(cr, *shown)) {
    // The same pixels as painting through the rectangle as a clip, without the clip.
    cairo_set_operator(cr, op);
    const auto& c = state->fill;
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_fill(cr);
  } else {
    cairo_clip(cr);
    paintFillThroughClip(cr, *state, operation);
  }
  cairo_restore(cr);
}

void NSRectFill(CGRect rect) {
  auto* state = zrkeel::platform::currentDrawingState();
  NSRectFillUsingOperation(rect, state ? state->operation : NSCompositingOperationSourceOver);
}

void NSFrameRectWithWidthUsingOperation(CGRect rect, CGFloat frameWidth, NSCompositingOperation operation) {
  using namespace zrkeel::platform;
  cairo_t* cr = currentCairo();
  DrawingState* state = currentDrawingState();
  if (!cr || !state) return;
  CGRect r = CGRectStandardize(rect);
  for (double v : {r.origin.x, r.origin.y, r.size.width, r.size.height, frameWidth}) {
    if (!std::isfinite(v)) return;
  }
  if (!(frameWidth > 0.0) || r.size.width == 0.0 || r.size.height == 0.0) return;
  // Both edges of the frame are cut to what the clip shows, which leaves the frame's
  // visible part as it is.
  const auto outer = rectInsideClip(cr, r);
  if (!outer) return;
  cairo_save(cr);
  // The frame is the rectangle less its inset; even-odd leaves the inside out, and the
  // operation paints through the frame as a clip, so that corners are painted once.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, outer->origin.x, outer->origin.y, outer->size.width, outer->size.height);
  CGRect inset = CGRectInset(r, frameWidth, frameWidth);
  if (!CGRectIsNull(inset) && inset.size.width > 0.0 && inset.size.height > 0.0) {
    if (const auto inner = rectInsideClip(cr, inset)) {
      cairo_rectangle(cr, inner->origin.x, inner->origin.y, inner->size.width, inner->size.height);
    }
  }
  cairo_clip(cr);
  paintFillThroughClip(cr, *state, operation);
  cairo_restore(cr);
}
