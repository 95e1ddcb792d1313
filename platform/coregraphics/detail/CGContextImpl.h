#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "zrkeel/platform/coregraphics/CGContext.h"
#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::coregraphics {

// What CGContextSaveGState keeps besides cairo's own state (transform, clip).
struct CGDrawingState {
  double fill[4] = {0.0, 0.0, 0.0, 1.0};
  double stroke[4] = {0.0, 0.0, 0.0, 1.0};
};

// A context drawing into the surface with cairo's own transform (y down); keepAlive
// holds whatever owns the pixels. Takes its own reference on the surface.
std::shared_ptr<CGContext> makeCairoContext(cairo_surface_t* surface, std::shared_ptr<void> keepAlive);

}  // namespace zrkeel::platform::coregraphics

struct ZR_HIDDEN CGContext::Impl {
  Impl(cairo_surface_t* surface, std::shared_ptr<void> keepAlive);

  zrkeel::platform::CairoPtr cr;
  std::shared_ptr<void> owner;
  zrkeel::platform::coregraphics::CGDrawingState state;
  std::vector<zrkeel::platform::coregraphics::CGDrawingState> saved;
  // Set for bitmap contexts only.
  bool isBitmap = false;
  CGBitmapInfo bitmapInfo = 0;
};
