/*
 * Draws an image several times over itself, each copy shifted by a fixed step, like a pile. The
 * public operations differ only in how they work out the step, in points or as a share of the
 * image's size. The shared routine checks the count and the pixel work before it creates the
 * enlarged canvas, then paints from the farthest copy to the nearest.
 */
#include "zrkeel/StackedImage.h"

#include <cmath>

#include "image/drawing/ImageDrawing.h"
#include "platform/detail/Boundary.h"

using zrkeel::image::drawing::FocusedImage;

namespace StackedImage {
namespace {

std::shared_ptr<NSImage> orEmpty(const std::shared_ptr<NSImage>& image) {
  return image ? image : std::make_shared<NSImage>(CGSizeZero);
}

// Lets the factor forms read a size before stackedImage has replaced a null image.
CGSize sizeOf(const std::shared_ptr<NSImage>& image) noexcept { return image ? image->size() : CGSizeZero; }

// The one drawing routine of the four operations.
std::shared_ptr<NSImage> stackedImage(const std::shared_ptr<NSImage>& source, CGFloat dx, CGFloat dy,
                                      NSInteger stackCount) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto image = orEmpty(source);
    const CGSize size = image->size();
    // A count below 1 gives a blank image of the source's own size, before the limits are looked
    // at.
    if (stackCount < 1) return FocusedImage(size).finish();
    const auto n = static_cast<CGFloat>(stackCount);
    // A copy scaled from many pixels costs their count in filtering, however small it is.
    const auto sourcePixels = static_cast<CGFloat>(image->pixelsWide() * image->pixelsHigh());
    // For 3 copies of a 10 x 10 point image holding 100 x 100 pixels this is 30000, not 300.
    const CGFloat area = n * std::fmax(size.width * size.height, sourcePixels);
    if (stackCount > kMaximumStackCount || !(area <= kMaximumStackArea)) return nullptr;
    // With a width of 100, dx of 10 and 3 copies, the canvas is 130 wide and the copies start at x
    // = 30, 20 and 10, the last on top.
    FocusedImage canvas(CGSize{size.width + n * dx, size.height + n * dy});
    for (NSInteger i = stackCount; i >= 1; --i) {
      const auto k = static_cast<CGFloat>(i);
      zrkeel::image::drawing::drawWholeImageInRect(*image, {{k * dx, k * dy}, size}, NSCompositingOperationSourceOver);
    }
    return canvas.finish();
  });
}

}  // namespace

std::shared_ptr<NSImage> stackedImageWithImageOffsetFactor(const std::shared_ptr<NSImage>& image,
                                                           CGFloat offsetFactor, NSInteger stackCount) noexcept {
  // The width sets both steps: a 200 x 100 image with factor 0.1 moves by 20 on each axis.
  const CGFloat step = offsetFactor * sizeOf(image).width;
  return stackedImage(image, step, step, stackCount);
}

std::shared_ptr<NSImage> stackedImageWithImageOffset(const std::shared_ptr<NSImage>& image, CGFloat offset,
                                                     NSInteger stackCount) noexcept {
  return stackedImage(image, offset, offset, stackCount);
}

std::shared_ptr<NSImage> stackedImageWithImageHorizontalOffsetFactor(const std::shared_ptr<NSImage>& image,
                                                                     CGFloat horizontalOffsetFactor,
                                                                     CGFloat verticalOffsetFactor,
                                                                     NSInteger stackCount) noexcept {
  const CGSize size = sizeOf(image);
  return stackedImage(image, horizontalOffsetFactor * size.width, verticalOffsetFactor * size.height, stackCount);
}

std::shared_ptr<NSImage> stackedImageWithImageHorizontalOffset(const std::shared_ptr<NSImage>& image,
                                                               CGFloat horizontalOffset, CGFloat verticalOffset,
                                                               NSInteger stackCount) noexcept {
  return stackedImage(image, horizontalOffset, verticalOffset, stackCount);
}

}  // namespace StackedImage
