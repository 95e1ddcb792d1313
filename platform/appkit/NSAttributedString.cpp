#include "platform/appkit/NSAttributedString.h"

#include "platform/appkit/detail/TextLayout.h"

CGSize NSAttributedString::size() const { return zrkeel::platform::TextLine(*this, nullptr).size(); }

CGRect NSAttributedString::boundingRectWithSize(CGSize /*size*/, NSStringDrawingOptions /*options*/) const {
  return {CGPointZero, size()};
}

void NSAttributedString::drawAtPoint(CGPoint point) const {
  zrkeel::platform::drawTextLine(*this, point, nullptr);
}

void NSAttributedString::drawInRect(CGRect rect) const {
  // The top of the line at the top of the rectangle.
  CGSize line = size();
  CGPoint lowerLeft{rect.origin.x, rect.origin.y + rect.size.height - line.height};
  zrkeel::platform::drawTextLine(*this, lowerLeft, nullptr);
}
