#include "zrkeel/platform/appkit/NSGraphics.h"

#include <array>
#include <cmath>
#include <optional>

#include "platform/coregraphics/detail/DrawableGeometry.h"
#include "platform/appkit/detail/GraphicsContextImpl.h"

namespace {

// Paints the current fill colour with the operation through the clip set up by the
// caller, so that even unbounded operations change only what the clip lets through.
void paintFillThroughClip(cairo_t* cr, const zrkeel::platform::appkit::DrawingState& state,
                          NSCompositingOperation operation) {
  cairo_set_operator(cr, zrkeel::platform::appkit::cairoOperator(operation));
  const auto& c = state.fill;
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
  cairo_paint(cr);
}

// The rectangle's corners in device space (x0, y0, x1, y1) under an unrotated matrix;
// absent when the matrix rotates or shears.
std::optional<std::array<double, 4>> unrotatedDeviceCorners(cairo_t* cr, CGRect rect) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0.0 || m.yx != 0.0) return std::nullopt;
  double x0 = rect.origin.x, y0 = rect.origin.y;
  double x1 = rect.origin.x + rect.size.width, y1 = rect.origin.y + rect.size.height;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  return std::array<double, 4>{x0, y0, x1, y1};
}

// Whether the rectangle lies on whole device pixels, unrotated: then a fill of it
// covers each pixel wholly or not at all.
bool coversWholePixels(cairo_t* cr, CGRect rect) {
  auto corners = unrotatedDeviceCorners(cr, rect);
  if (!corners) return false;
  for (double v : *corners) {
    if (!std::isfinite(v) || v != std::round(v) || std::fabs(v) > 1e9) return false;
  }
  return true;
}

// Whether the rectangle covers every pixel of cr's target, an image without a device
// transform, under an unrotated matrix: then filling it through the clip is painting
// the clip, for every operation, and a paint skips the rasteriser's path work.
bool coversWholeTarget(cairo_t* cr, CGRect rect) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  double offsetX = 0.0, offsetY = 0.0, scaleX = 1.0, scaleY = 1.0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  cairo_surface_get_device_scale(target, &scaleX, &scaleY);
  if (offsetX != 0.0 || offsetY != 0.0 || scaleX != 1.0 || scaleY != 1.0) return false;
  auto corners = unrotatedDeviceCorners(cr, rect);
  if (!corners) return false;
  const auto [x0, y0, x1, y1] = *corners;
  const int wide = cairo_image_surface_get_width(target), high = cairo_image_surface_get_height(target);
  // Comparisons with NaN are false, so a rectangle that is not a number covers nothing.
  return wide > 0 && high > 0 && std::fmin(x0, x1) <= 0.0 && std::fmin(y0, y1) <= 0.0 &&
         std::fmax(x0, x1) >= wide && std::fmax(y0, y1) >= high;
}

}  // namespace

void NSRectFillUsingOperation(CGRect rect, NSCompositingOperation operation) {
  using namespace zrkeel::platform::appkit;
  using namespace zrkeel::platform::coregraphics;
  cairo_t* cr = currentCairo();
  DrawingState* state = currentDrawingState();
  if (!cr || !state) return;
  if (coversWholeTarget(cr, rect)) {
    cairo_save(cr);
    paintFillThroughClip(cr, *state, operation);
    cairo_restore(cr);
    return;
  }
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
  auto* state = zrkeel::platform::appkit::currentDrawingState();
  NSRectFillUsingOperation(rect, state ? state->operation : NSCompositingOperationSourceOver);
}

void NSFrameRectWithWidthUsingOperation(CGRect rect, CGFloat frameWidth, NSCompositingOperation operation) {
  using namespace zrkeel::platform::appkit;
  using namespace zrkeel::platform::coregraphics;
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
