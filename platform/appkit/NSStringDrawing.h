#pragma once

#include "zrkeel/platform/appkit/NSAttributedString.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// Measuring and drawing plain strings with attributes, as an attributed string of the
// text with those attributes measures and draws (see NSAttributedString).
namespace NSStringDrawing {

ZR_EXPORT CGSize sizeWithAttributes(const NSString& string, const NSStringAttributes& attributes);
ZR_EXPORT void drawAtPoint(const NSString& string, CGPoint point, const NSStringAttributes& attributes);
ZR_EXPORT void drawInRect(const NSString& string, CGRect rect, const NSStringAttributes& attributes);

}  // namespace NSStringDrawing
