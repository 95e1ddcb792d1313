#include <algorithm>

#include "gallery/Gallery.h"
#include "zrkeel/platform/appkit/NSAttributedString.h"
#include "zrkeel/platform/appkit/NSFont.h"

namespace zrkeel::cli {
namespace {

NSAttributedString galleryText(const std::string& text, CGFloat fontSize, CGFloat grey) {
  return NSAttributedString(NSString(text), {
                                                {NSFontAttributeName, NSFont::systemFontOfSize(fontSize)},
                                                {NSForegroundColorAttributeName, NSColor::colorWithCalibratedWhite(grey, 1.0)},
                                            });
}

// A line centred horizontally in the rectangle, with its bottom at y. A line wider than
// the rectangle starts at its left edge.
void drawCentred(const NSAttributedString& text, CGRect rect, CGFloat y) {
  CGFloat x = rect.origin.x + std::max<CGFloat>(0.0, (rect.size.width - text.size().width) / 2);
  text.drawAtPoint({x, y});
}

}  // namespace

// The label in the 12-point system font, dark grey, centred in the rectangle.
void drawGalleryLabel(const std::string& label, CGRect rect) {
  NSAttributedString text = galleryText(label, 12.0, 0.2);
  drawCentred(text, rect, rect.origin.y + (rect.size.height - text.size().height) / 2);
}

void drawGalleryCaption(const std::string& label, const std::string& detail, CGRect rect) {
  NSAttributedString first = galleryText(label, 12.0, 0.15);
  NSAttributedString second = galleryText(detail, 11.0, 0.45);
  CGFloat top = rect.origin.y + rect.size.height - 2;
  drawCentred(first, rect, top - first.size().height);
  drawCentred(second, rect, top - first.size().height - second.size().height);
}

void drawGalleryHeading(const std::string& heading, CGRect rect) {
  NSAttributedString text = galleryText(heading, 14.0, 0.35);
  text.drawAtPoint({rect.origin.x, rect.origin.y + (rect.size.height - text.size().height) / 2});
}

}  // namespace zrkeel::cli
