#include "zrkeel/platform/appkit/NSStringDrawing.h"

#include "platform/appkit/detail/TextLayout.h"

using zrkeel::platform::appkit::TextCorner;
using zrkeel::platform::appkit::TextLine;
using zrkeel::platform::appkit::drawTextLine;

// As NSAttributedString measures and draws, without making one: no copy of the text or
// of the attributes.
namespace NSStringDrawing {

CGSize sizeWithAttributes(const NSString& string, const NSStringAttributes& attributes) {
  return TextLine(string, attributes, nullptr).size();
}

void drawAtPoint(const NSString& string, CGPoint point, const NSStringAttributes& attributes) {
  drawTextLine(string, attributes, point, TextCorner::lowerLeft);
}

void drawInRect(const NSString& string, CGRect rect, const NSStringAttributes& attributes) {
  // The top of the line at the top of the rectangle.
  drawTextLine(string, attributes, {rect.origin.x, rect.origin.y + rect.size.height}, TextCorner::upperLeft);
}

}  // namespace NSStringDrawing
