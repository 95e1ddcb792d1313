/*
 * Builds pictures by layering: a canvas starts blank at a given size or as a copy of an image,
 * then fills, paths and other images go onto it in order, and finish() gives the result. Paint
 * order therefore decides what ends up on top. Missing images are replaced by zero-size ones and
 * missing colours by the clear colour before use, so the drawing code needs no null checks of its
 * own. Two small helpers at the end tell whether an image is large enough to draw into and which
 * property that depends on.
 */
#include "zrkeel/ImageCompositing.h"

#include <cmath>

#include "image/drawing/ImageDrawing.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/appkit/NSBezierPath.h"
#include "zrkeel/ColorShading.h"

using zrkeel::image::drawing::FocusedImage;
using zrkeel::image::drawing::drawWholeImageAtPoint;
using zrkeel::image::drawing::drawWholeImageInRect;

namespace ImageCompositing {
namespace {

// A present image comes back as the same object, not a copy, so changing the result changes the
// caller's image. Code that draws onto it must call copy() first.
std::shared_ptr<NSImage> orEmpty(const std::shared_ptr<NSImage>& image) {
  return image ? image : std::make_shared<NSImage>(CGSizeZero);
}

void setColor(const std::shared_ptr<NSColor>& color) {
  // Without a colour nothing should be painted: a transparent source over paints nothing.
  (color ? color : NSColor::clearColor())->set();
}

// Draws the receiver at the origin into a copy of the destination image with the
// operation; the result has the destination's size.
std::shared_ptr<NSImage> drawnIntoCopyOf(const std::shared_ptr<NSImage>& receiver,
                                         const std::shared_ptr<NSImage>& destination,
                                         NSCompositingOperation operation) {
  // The copy keeps the drawing off the destination that the caller still holds. With no
  // destination the canvas, and so the result, has zero size.
  FocusedImage canvas(orEmpty(destination)->copy());
  drawWholeImageAtPoint(*orEmpty(receiver), CGPointZero, operation);
  return canvas.finish();
}

}  // namespace

std::shared_ptr<NSImage> imageWithColor(const std::shared_ptr<NSColor>& color, CGSize size) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    FocusedImage canvas(size);
    setColor(color);
    zrkeel::image::drawing::fillRectWithCurrentOperation({CGPointZero, size});
    return canvas.finish();
  });
}

std::shared_ptr<NSImage> borderedImageWithImage(const std::shared_ptr<NSImage>& image,
                                                const std::shared_ptr<NSColor>& borderColor,
                                                CGFloat borderWidth) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    FocusedImage canvas(orEmpty(image)->copy());
    CGSize size = orEmpty(image)->size();
    const CGFloat w = size.width, h = size.height;
    setColor(borderColor);
    // At half the shorter side the bands from opposite edges meet: for a 10 by 6 image, a width of
    // 3 already covers everything, while 2 leaves a 6 by 2 opening.
    if (borderWidth >= std::fmin(w, h) * 0.5) {
      // The band inside the edges is the whole image. The stroke's path would shrink to a
      // line or a point, or cross itself, and paint the band only in part.
      NSBezierPath::bezierPathWithRect({CGPointZero, size})->fill();
      return canvas.finish();
    }
    NSBezierPath path;
    path.setLineWidth(borderWidth);
    // A stroke lies half on each side of its path, so the path is inset by half the width to keep
    // the whole band inside the image. With a width of 4 the path runs at 2 and the paint covers 0
    // to 4.
    const CGFloat h2 = borderWidth * 0.5;
    path.moveToPoint({h2, h2});
    path.lineToPoint({w - h2, h2});
    path.lineToPoint({w - h2, h - h2});
    path.lineToPoint({h2, h - h2});
    path.closePath();
    path.stroke();
    return canvas.finish();
  });
}

// The mask is applied first, so it cuts only the receiver; the border is then drawn unmasked by
// the overload below.
std::shared_ptr<NSImage> imageWithBorderImage(const std::shared_ptr<NSImage>& receiver,
                                              const std::shared_ptr<NSImage>& borderImage,
                                              const std::shared_ptr<NSImage>& imageMask,
                                              CGPoint point) noexcept {
  // Guarded too: a mask that could not be made fails the whole.
  return zrkeel::platform::guarded(
      [&] { return imageWithBorderImage(imageWithImageMask(receiver, imageMask), borderImage, point); });
}

// The result takes the border's size. The receiver is placed at the point unscaled, so whatever
// falls outside that size is cut off, and the border goes on last to lie above it.
std::shared_ptr<NSImage> imageWithBorderImage(const std::shared_ptr<NSImage>& receiver,
                                              const std::shared_ptr<NSImage>& borderImage,
                                              CGPoint point) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto image = orEmpty(receiver);
    auto border = orEmpty(borderImage);
    // Without a border there is no size to draw at, so the receiver itself is returned, not a
    // copy, and the point is ignored.
    if (CGSizeEqualToSize(border->size(), CGSizeZero)) return image;
    FocusedImage canvas(border->size());
    drawWholeImageAtPoint(*image, point, NSCompositingOperationSourceOver);
    drawWholeImageInRect(*border, {CGPointZero, border->size()}, NSCompositingOperationSourceOver);
    return canvas.finish();
  });
}

std::shared_ptr<NSImage> imageWithImageMask(const std::shared_ptr<NSImage>& receiver,
                                            const std::shared_ptr<NSImage>& imageMask) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    // Source-in keeps the receiver's colours and scales them by the alpha already on the canvas,
    // so only the mask's alpha matters, not its colours. The result has the mask's size.
    return drawnIntoCopyOf(receiver, imageMask, NSCompositingOperationSourceIn);
  });
}

std::shared_ptr<NSImage> imageWithImage(const std::shared_ptr<NSImage>& receiver,
                                        const std::shared_ptr<NSImage>& background) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    // The copied background is the canvas, so it shows through wherever the receiver is
    // transparent, and the result has its size, not the receiver's.
    return drawnIntoCopyOf(receiver, background, NSCompositingOperationSourceOver);
  });
}

std::shared_ptr<NSImage> imageWithColoredCircle(const std::shared_ptr<NSImage>& receiver,
                                                const std::shared_ptr<NSColor>& color,
                                                CGRect rect) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto image = orEmpty(receiver);
    CGSize size = image->size();
    FocusedImage canvas(size);
    image->drawAtPoint(CGPointZero, {CGPointZero, size}, NSCompositingOperationSourceOver, 1.0);
    setColor(color);
    NSBezierPath::bezierPathWithOvalInRect(rect)->fill();
    // The default line is 1 wide, so an inset of 0.5 keeps the outline within the rect: for a side
    // from 0 to 20 the path runs from 0.5 to 19.5 and the stroke covers 0 to 20.
    auto outline = NSBezierPath::bezierPathWithOvalInRect(CGRectInset(rect, 0.5, 0.5));
    setColor(ColorShading::darkerColorForColor(color));
    outline->stroke();
    return canvas.finish();
  });
}

std::shared_ptr<NSImage> imageWithOverlayImage(const std::shared_ptr<NSImage>& receiver,
                                               const std::shared_ptr<NSImage>& overlay) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto image = orEmpty(receiver);
    auto over = orEmpty(overlay);
    // Sets the size on the receiver's own object, so the caller sees the change too. From here
    // both images have the overlay's size, and the receiver is stretched to it without keeping its
    // proportions.
    image->setSize(over->size());
    FocusedImage canvas(image->size());
    drawWholeImageInRect(*image, {CGPointZero, image->size()}, NSCompositingOperationCopy);
    drawWholeImageInRect(*over, {CGPointZero, over->size()}, NSCompositingOperationSourceOver);
    return canvas.finish();
  });
}

// Both sides must reach 1 point: 0.5 by 100 is refused, 1 by 1 is accepted. A null image is
// refused too.
bool isLockable(const std::shared_ptr<NSImage>& receiver) noexcept {
  if (!receiver) return false;
  CGSize size = receiver->size();
  if (size.width < 1.0) return false;
  if (size.height < 1.0) return false;
  return true;
}

// Names the one property isLockable reads; if that test comes to depend on another, it must be
// added here.
std::set<std::string> keyPathsForValuesAffectingIsLockable() noexcept {
  return zrkeel::platform::guarded([&]() -> std::set<std::string> {
    static const std::set<std::string> keyPaths{"size"};  // built once, safe under racing first calls
    return keyPaths;
  });
}

}  // namespace ImageCompositing
