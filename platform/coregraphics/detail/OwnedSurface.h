#pragma once

#include <cairo.h>

#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::coregraphics {

// A cairo image surface over zeroed memory of the given row length (cairo's own
// surfaces choose their stride), freed with the surface; null when it cannot be made.
CairoSurfacePtr surfaceWithOwnedPixels(cairo_format_t format, int wide, int high, int stride);

}  // namespace zrkeel::platform::coregraphics
