#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "zrkeel/platform/appkit/NSGraphicsContext.h"
#include "platform/appkit/detail/ColorConversion.h"
#include "platform/coregraphics/detail/CGContextImpl.h"

namespace zrkeel::platform::appkit {

// What a save/restore pair keeps besides cairo's own state (transform, clip).
struct DrawingState {
  DrawableColor fill{0.0, 0.0, 0.0, 1.0};
  DrawableColor stroke{0.0, 0.0, 0.0, 1.0};
  NSCompositingOperation operation = NSCompositingOperationSourceOver;
};

// The cairo operator for a compositing operation; unknown values draw source over.
cairo_operator_t cairoOperator(NSCompositingOperation operation) noexcept;
// Operators that change the destination outside the source too, unless clipped.
bool isUnboundedOperator(cairo_operator_t op) noexcept;

// The drawing state of this thread's current context, or null without one.
DrawingState* currentDrawingState() noexcept;
// The cairo context of this thread's current context, or null without one.
cairo_t* currentCairo() noexcept;

}  // namespace zrkeel::platform::appkit

struct ZR_HIDDEN NSGraphicsContext::Impl {
  // Takes its own reference on the surface; keepAlive holds whatever owns the pixels.
  Impl(cairo_surface_t* surface, std::shared_ptr<void> keepAlive);
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void save();
  void restore();

  // The CoreGraphics context that the drawing goes through; cr is its cairo context.
  std::shared_ptr<::CGContext> cgContext;
  cairo_t* cr = nullptr;
  zrkeel::platform::appkit::DrawingState state;
  std::vector<zrkeel::platform::appkit::DrawingState> saved;
};
