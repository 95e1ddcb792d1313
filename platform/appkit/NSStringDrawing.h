#pragma once

#include "platform/appkit/NSAttributedString.h"
#include "platform/foundation/NSString.h"
#include "platform/geometry/CGGeometry.h"
#include "platform/Export.h"

// Measuring and drawing plain strings with attributes, as an attributed string of the
// text with those attributes measures and draws (see NSAttributedString).
namespace NSStringDrawing {

ZR_EXPORT CGSize sizeWithAttributes(const NSString& string, const NSStringAttributes& attributes);
ZR_EXPORT void drawAtPoint(const NSString& string, CGPoint point, const NSStringAttributes& attributes);
ZR_EXPORT void drawInRect(const NSString& string, CGRect rect, const NSStringAttributes& attributes);

}  // namespace NSStringDrawing
