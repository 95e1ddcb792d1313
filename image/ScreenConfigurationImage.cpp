/*
 * Draws a map of a screen layout. The rectangles in the list are scaled, shifted to the picture's
 * corner, filled and outlined, and the highlighted frame is outlined on top. The union of the
 * frames is worked out before any drawing, because it sets both the canvas size and the shift.
 */
#include "zrkeel/ScreenConfigurationImage.h"

#include "image/drawing/ImageDrawing.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/appkit/NSGraphics.h"

using zrkeel::image::drawing::FocusedImage;

namespace ScreenConfigurationImage {
namespace {

// The frame's place in the picture: scaled, then moved by the scaled union's origin.
CGRect placeInPicture(CGRect frame, CGRect scaledUnion) {
  // With the scaled union starting at x = -20, a frame scaled to x = -20 lands at 0.
  CGRect r = screenConfigurationScaleRect(frame);
  r.origin.x -= scaledUnion.origin.x;
  r.origin.y -= scaledUnion.origin.y;
  return r;
}

}  // namespace

CGRect screenConfigurationScaleRect(CGRect rect) noexcept {
  const CGFloat k = kScreenConfigurationScale;
  return {{rect.origin.x * k, rect.origin.y * k}, {rect.size.width * k, rect.size.height * k}};
}

std::shared_ptr<NSImage> imageForScreenFrames(const std::vector<std::shared_ptr<NSValue>>& frames,
                                              CGRect highlightScreenFrame,
                                              const std::shared_ptr<NSColor>& fillColor,
                                              const std::shared_ptr<NSColor>& borderColor,
                                              const std::shared_ptr<NSColor>& highlightColor) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    std::vector<CGRect> rects;
    rects.reserve(frames.size());
    for (const auto& value : frames) {
      // Null entries and values of another kind are skipped and do not widen the union.
      if (value && value->kind() == NSValue::Kind::Rect) rects.push_back(value->rectValue());
    }

    // Starting from the zero rectangle keeps the origin inside the union.
    CGRect all = CGRectZero;
    for (const CGRect& r : rects) all = CGRectUnion(all, r);
    const CGRect scaledUnion = screenConfigurationScaleRect(all);

    FocusedImage canvas(scaledUnion.size);
    for (const CGRect& frame : rects) {
      const CGRect place = placeInPicture(frame, scaledUnion);
      if (fillColor) {
        fillColor->set();
        zrkeel::image::drawing::fillRectWithCurrentOperation(place);
      }
      if (borderColor) {
        borderColor->set();
        // Copy replaces the fill under the border, so a translucent border colour does not blend
        // with it.
        NSFrameRectWithWidthUsingOperation(place, kScreenBorderWidth, NSCompositingOperationCopy);
      }
    }
    // Comes last so that no other frame paints over it. The highlighted frame does not enter the
    // union, so it does not enlarge the canvas.
    if (highlightColor) {
      highlightColor->set();
      NSFrameRectWithWidthUsingOperation(placeInPicture(highlightScreenFrame, scaledUnion), kHighlightBorderWidth,
                                         NSCompositingOperationCopy);
    }
    return canvas.finish();
  });
}

}  // namespace ScreenConfigurationImage
