#include "platform/appkit/NSStringDrawing.h"

#include "platform/appkit/detail/TextLayout.h"

// As NSAttributedString measures and draws, without making one: no copy of the text or
// of the attributes.
namespace NSStringDrawing {

CGSize sizeWithAttributes(const NSString& string, const NSStringAttributes& attributes) {
  return zrkeel::platform::TextLine(string, attributes, nullptr).size();
}

void drawAtPoint(const NSString& string, CGPoint point, const NSStringAttributes& attributes) {
  zrkeel::platform::drawTextLine(string, attributes, point, zrkeel::platform::TextCorner::lowerLeft);
}

void drawInRect(const NSString& string, CGRect rect, const NSStringAttributes& attributes) {
  // The top of the line at the top of the rectangle.
  zrkeel::platform::drawTextLine(string, attributes, {rect.origin.x, rect.origin.y + rect.size.height},
                                 zrkeel::platform::TextCorner::upperLeft);
}

}  // namespace NSStringDrawing
