/*
 * Makes flipped, scaled and cropped versions of an image. Two routes do the scaling: the overload
 * with a source rect and a scale renders into a bitmap whose pixel count it sets itself, and can
 * answer null, while the one taking only a size draws on a canvas. The side-length functions work
 * out a target size, and a crop if needed, for the first route; the scaling factor uses the
 * second. Missing images become zero-size ones first.
 */
#include "zrkeel/ImageResizing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "image/drawing/ImageDrawing.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/appkit/NSAffineTransform.h"
#include "zrkeel/platform/appkit/NSBitmapImageRep.h"
#include "zrkeel/platform/appkit/NSGraphicsContext.h"

using zrkeel::image::drawing::FocusedImage;

namespace ImageResizing {
namespace {

std::shared_ptr<NSImage> orEmpty(const std::shared_ptr<NSImage>& image) {
  return image ? image : std::make_shared<NSImage>(CGSizeZero);
}

// A pixel count from a product, truncated toward zero; absent when the product is not
// finite or lies outside the signed 64-bit range, where the conversion is undefined.
std::optional<NSInteger> truncatedPixelCount(double value) {
  // Both bounds are exclusive, so -2^63 is refused too, though it would fit. Within them 2.9 gives
  // 2 and -0.5 gives 0.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63, exact in a double
  if (!std::isfinite(value) || !(value > -kLimit) || !(value < kLimit)) return std::nullopt;
  return static_cast<NSInteger>(value);
}

// Saves the current context with its state on creation and restores it on every path.
class SavedGraphicsState {
 public:
  SavedGraphicsState() { NSGraphicsContext::saveGraphicsState(); }
  ~SavedGraphicsState() { NSGraphicsContext::restoreGraphicsState(); }
  SavedGraphicsState(const SavedGraphicsState&) = delete;
  SavedGraphicsState& operator=(const SavedGraphicsState&) = delete;
};

}  // namespace

std::shared_ptr<NSImage> imageByFlippingWithHorizontally(const std::shared_ptr<NSImage>& receiver,
                                                         bool horizontally, bool vertically) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto image = orEmpty(receiver);
    const CGSize size = image->size();
    FocusedImage canvas(size);
    NSAffineTransform transform;
    // The scale, added last, acts on points first, and the shift then brings the mirrored picture
    // back onto the canvas. The horizontal flag mirrors top to bottom: at height 10, y = 3 becomes
    // -3 and then 7. The vertical flag does the same to x, and both together turn the picture by
    // 180 degrees.
    transform.translateXBy(vertically ? size.width : 0.0, horizontally ? size.height : 0.0);
    transform.scaleXBy(vertically ? -1.0 : 1.0, horizontally ? -1.0 : 1.0);
    transform.concat();
    // A zero source rect stands for the whole image.
    image->drawAtPoint(CGPointZero, NSZeroRect, NSCompositingOperationSourceOver, 1.0);
    return canvas.finish();
  });
}

std::shared_ptr<NSImage> imageByFlippingHorizontally(const std::shared_ptr<NSImage>& receiver) noexcept {
  return imageByFlippingWithHorizontally(receiver, true, false);
}

std::shared_ptr<NSImage> imageByFlippingVertically(const std::shared_ptr<NSImage>& receiver) noexcept {
  return imageByFlippingWithHorizontally(receiver, false, true);
}

// Draws the given part of the image, or all of it for a zero rect, stretched to fill the size. The
// scale changes only the pixel density: 100 by 50 at scale 2 gives 200 by 100 pixels, still
// reported as 100 by 50 points.
std::shared_ptr<NSImage> imageResizedToSize(const std::shared_ptr<NSImage>& receiver, CGSize size,
                                            CGRect imageRect, CGFloat scale) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto image = orEmpty(receiver);
    const auto pixelsHigh = truncatedPixelCount(size.height * scale);
    const auto pixelsWide = truncatedPixelCount(size.width * scale);
    if (!pixelsHigh || !pixelsWide) return nullptr;

    auto bitmap = NSBitmapImageRep::initWithBitmapDataPlanes(
        nullptr, *pixelsWide, *pixelsHigh, 8, 4, true, false, NSCalibratedRGBColorSpace,
        NSBitmapFormatAlphaFirst, 0, 0);
    if (!bitmap) return nullptr;
    // Set before the context is made, so that drawing in points fills all the pixels at scales
    // other than 1.
    bitmap->setSize(size);
    {
      // The inner block restores the caller's context before the pixels are read, also when
      // drawing throws.
      SavedGraphicsState saved;
      if (auto context = NSGraphicsContext::graphicsContextWithBitmapImageRep(bitmap)) {
        NSGraphicsContext::setCurrentContext(context);
        image->drawInRect({CGPointZero, size}, imageRect, NSCompositingOperationCopy, 1.0, true, nullptr);
      }
    }
    auto pixels = bitmap->CGImage();
    if (!pixels) return nullptr;
    return NSImage::initWithCGImage(pixels, size);
  });
}

std::shared_ptr<NSImage> squaredImageResizedToMaxSidelength(const std::shared_ptr<NSImage>& receiver,
                                                            CGFloat maxSidelength) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto image = orEmpty(receiver);
    const CGSize size = image->size();
    const CGFloat w = size.width, h = size.height;
    if (w == h) return imageResizedToMaxSidelength(image, maxSidelength);
    const CGFloat s = std::min(h, w);
    // Crops the centred square: 300 by 200 gives s = 200 and an origin of (50, 0).
    const CGRect square{{(w - s) * 0.5, (h - s) * 0.5}, {s, s}};
    // The cropped square is not enlarged: with s = 200, a maximum of 64 gives 64 and one of 500
    // gives 200. Images already square take the path above, which does enlarge.
    const CGFloat t = std::min(maxSidelength, s);
    return imageResizedToSize(image, {t, t}, square, 1.0);
  });
}

std::shared_ptr<NSImage> imageResizedToMaxSidelength(const std::shared_ptr<NSImage>& receiver,
                                                     CGFloat maxSidelength) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto image = orEmpty(receiver);
    const CGSize size = image->size();
    const CGFloat m = std::max(size.width, size.height);
    // Scales the longer side to exactly the maximum, up as well as down: 50 by 25 with 100 gives f
    // = 2 and 100 by 50. A zero-size image makes the products NaN, which the pixel count check
    // turns into a null result.
    const CGFloat f = maxSidelength / m;
    return imageResizedToSize(image, {size.width * f, size.height * f}, NSZeroRect, 1.0);
  });
}

std::shared_ptr<NSImage> imageResizedByScalingFactor(const std::shared_ptr<NSImage>& receiver,
                                                     CGFloat factor) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto image = orEmpty(receiver);
    const CGSize size = image->size();
    return imageResizedToSize(image, CGSize{size.width * factor, size.height * factor});
  });
}

std::shared_ptr<NSImage> imageResizedToSize(const std::shared_ptr<NSImage>& receiver, CGSize size) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto image = orEmpty(receiver);
    // A zero target means no resizing, so a scaling factor of 0 yields a copy at the original
    // size, just as a factor of 1 does.
    if (CGSizeEqualToSize(image->size(), size) || CGSizeEqualToSize(size, CGSizeZero)) return image->copy();
    FocusedImage canvas(size);
    zrkeel::image::drawing::drawWholeImageInRect(*image, {CGPointZero, size}, NSCompositingOperationSourceOver);
    return canvas.finish();
  });
}

}  // namespace ImageResizing
