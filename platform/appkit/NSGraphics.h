#pragma once

#include "platform/appkit/NSCompositingOperation.h"
#include "platform/geometry/CGGeometry.h"
#include "zrkeel/Export.h"

// Fills the rectangle with the current colour, using the operation given; only the
// rectangle is affected, whatever the operation.
ZR_EXPORT void NSRectFillUsingOperation(CGRect rect, NSCompositingOperation operation);
// The same with the current context's operation.
ZR_EXPORT void NSRectFill(CGRect rect);
