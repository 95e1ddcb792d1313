#include <algorithm>

#include "gallery/Gallery.h"
#include "platform/appkit/NSAttributedString.h"
#include "platform/appkit/NSFont.h"

namespace zrkeel::cli {

// The label in the 12-point system font, dark grey, centred in the rectangle. A label
// wider than the rectangle starts at its left edge.
void drawGalleryLabel(const std::string& label, CGRect rect) {
  NSAttributedString text(NSString(label), {
                                               {NSFontAttributeName, NSFont::systemFontOfSize(12.0)},
                                               {NSForegroundColorAttributeName, NSColor::colorWithCalibratedWhite(0.2, 1.0)},
                                           });
  CGSize size = text.size();
  CGFloat x = rect.origin.x + std::max<CGFloat>(0.0, (rect.size.width - size.width) / 2);
  CGFloat y = rect.origin.y + (rect.size.height - size.height) / 2;
  text.drawAtPoint({x, y});
}

}  // namespace zrkeel::cli
