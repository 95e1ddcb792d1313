#pragma once

#include "zrkeel/platform/appkit/NSCompositingOperation.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// Fills the rectangle with the current colour, using the operation given; only the
// rectangle is affected, whatever the operation.
ZR_EXPORT void NSRectFillUsingOperation(CGRect rect, NSCompositingOperation operation);
// The same with the current context's operation.
ZR_EXPORT void NSRectFill(CGRect rect);
// Paints a frame of the width just inside the edges of the rectangle with the current
// colour, using the operation given; only the frame is affected, whatever the operation.
// A width of half the shorter side or more fills the whole rectangle; a width that is
// not positive, or a rectangle or width that is not finite, paints nothing.
ZR_EXPORT void NSFrameRectWithWidthUsingOperation(CGRect rect, CGFloat frameWidth,
                                                  NSCompositingOperation operation);
