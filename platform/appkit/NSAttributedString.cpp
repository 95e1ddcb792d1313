#include "platform/appkit/NSAttributedString.h"

#include "platform/appkit/detail/TextLayout.h"

CGSize NSAttributedString::size() const { return zrkeel::platform::TextLine(string_, attributes_, nullptr).size(); }

CGRect NSAttributedString::boundingRectWithSize(CGSize /*size*/, NSStringDrawingOptions /*options*/) const {
  return {CGPointZero, size()};
}

void NSAttributedString::drawAtPoint(CGPoint point) const {
  zrkeel::platform::drawTextLine(string_, attributes_, point, zrkeel::platform::TextCorner::lowerLeft);
}

void NSAttributedString::drawInRect(CGRect rect) const {
  // The top of the line at the top of the rectangle.
  zrkeel::platform::drawTextLine(string_, attributes_, {rect.origin.x, rect.origin.y + rect.size.height},
                                 zrkeel::platform::TextCorner::upperLeft);
}
