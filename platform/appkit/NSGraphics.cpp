#include "platform/appkit/NSGraphics.h"

#include "platform/appkit/detail/GraphicsContextImpl.h"

void NSRectFillUsingOperation(CGRect rect, NSCompositingOperation operation) {
  using namespace zrkeel::platform;
  cairo_t* cr = currentCairo();
  DrawingState* state = currentDrawingState();
  if (!cr || !state) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_clip(cr);
  cairo_set_operator(cr, cairoOperator(operation));
  const auto& c = state->fill;
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
  cairo_paint(cr);
  cairo_restore(cr);
}

void NSRectFill(CGRect rect) {
  auto* state = zrkeel::platform::currentDrawingState();
  NSRectFillUsingOperation(rect, state ? state->operation : NSCompositingOperationSourceOver);
}
