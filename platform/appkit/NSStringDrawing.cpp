#include "platform/appkit/NSStringDrawing.h"

namespace NSStringDrawing {

CGSize sizeWithAttributes(const NSString& string, const NSStringAttributes& attributes) {
  return NSAttributedString(string, attributes).size();
}

void drawAtPoint(const NSString& string, CGPoint point, const NSStringAttributes& attributes) {
  NSAttributedString(string, attributes).drawAtPoint(point);
}

void drawInRect(const NSString& string, CGRect rect, const NSStringAttributes& attributes) {
  NSAttributedString(string, attributes).drawInRect(rect);
}

}  // namespace NSStringDrawing
