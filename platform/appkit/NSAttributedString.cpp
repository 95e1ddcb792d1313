/*
 * Measures and draws a text as one line through the text layout, naming the corner of the line
 * that the given point fixes.
 */
#include "zrkeel/platform/appkit/NSAttributedString.h"

#include "platform/appkit/detail/TextLayout.h"

using zrkeel::platform::appkit::TextCorner;
using zrkeel::platform::appkit::TextLine;
using zrkeel::platform::appkit::drawTextLine;

CGSize NSAttributedString::size() const { return TextLine(string_, attributes_, nullptr).size(); }

CGRect NSAttributedString::boundingRectWithSize(CGSize /*size*/, NSStringDrawingOptions /*options*/) const {
  return {CGPointZero, size()};
}

void NSAttributedString::drawAtPoint(CGPoint point) const {
  drawTextLine(string_, attributes_, point, TextCorner::lowerLeft);
}

// With y growing upwards, a rectangle at (10, 20) of height 30 puts the line's upper-left corner
// at (10, 50).
void NSAttributedString::drawInRect(CGRect rect) const {
  // The top of the line at the top of the rectangle.
  drawTextLine(string_, attributes_, {rect.origin.x, rect.origin.y + rect.size.height}, TextCorner::upperLeft);
}
