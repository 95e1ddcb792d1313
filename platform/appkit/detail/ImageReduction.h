#pragma once

#include <cairo.h>

#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::appkit {

// A new ARGB32 surface of the rectangle (x, y, wide, high) of the source, each block of
// factorX x factorY pixels averaged into one (premultiplied channels, rounded); the
// blocks at the right and bottom edges may be narrower and average what they hold.
// Null when the memory cannot be had or the source is not ARGB32.
//
// Reducing by whole factors first and filtering only what is left is how a large
// reduction stays fast: the averages are what a box filter of the whole factor gives,
// and the final filter then works on a small image at a small scale.
CairoSurfacePtr surfaceReducedByWholeFactors(cairo_surface_t* source, int x, int y, int wide, int high,
                                             int factorX, int factorY) noexcept;

}  // namespace zrkeel::platform::appkit
