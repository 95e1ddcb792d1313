// Sizes, rectangles, scales, offsets and counts given to every composition, resize, stack
// and screen image, over small source images whose size may then be set to anything.
// Any answer is fine except a crash, a sanitizer report or an image that breaks the
// drawing limits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/foundation/NSValue.h"
#include "zrkeel/ImageCompositing.h"
#include "zrkeel/ImageResizing.h"
#include "zrkeel/ScreenConfigurationImage.h"
#include "zrkeel/StackedImage.h"

namespace {

// Results of up to this many pixels are drawn; larger ones within the limits are
// skipped, as they cost time without reaching other code.
constexpr double kPixelBudget = 1 << 20;

// Says whether a case may run, not whether its size is valid. A size that is not finite, is
// negative or breaks the limits counts as affordable, so the library still has to deal with it;
// only a drawable size over the budget is held back. 1024 x 1024 is exactly the budget and passes,
// 1025 x 1024 does not.
bool affordable(CGSize size) {
  const double w = std::ceil(size.width), h = std::ceil(size.height);
  const bool drawable = std::isfinite(w) && std::isfinite(h) && w >= 0 && h >= 0 &&
                        w <= NSImage::kMaximumPixelsPerSide && h <= NSImage::kMaximumPixelsPerSide &&
                        w * h <= static_cast<double>(NSImage::kMaximumPixelCount);
  return !drawable || w * h <= kPixelBudget;
}

// Braces evaluate left to right, so the width is always read from the input before the height.
CGSize sizeFrom(FuzzInput& in) { return {in.number(), in.number()}; }
CGRect rectFrom(FuzzInput& in) { return {{in.number(), in.number()}, {in.number(), in.number()}}; }

std::shared_ptr<NSColor> colorFrom(FuzzInput& in) {
  // One byte value in eight gives no colour, so the compositions also meet a null one.
  if (in.byte() % 8 == 0) return nullptr;
  return NSColor::colorWithSRGBRed(in.byte() / 255.0, in.byte() / 255.0, in.byte() / 255.0, in.byte() / 255.0);
}

// A small image with pixels, half of its left part painted, its size then perhaps set
// to any number.
std::shared_ptr<NSImage> sourceFrom(FuzzInput& in) {
  // One byte decides three things: 0 gives no image, the remainder by 33 gives a width of 0 to 32,
  // and 224 or more has the size replaced afterwards. So 230 paints an image 32 wide and then
  // resets its size, while 33 gives a width of zero.
  const std::uint8_t shape = in.byte();
  if (shape == 0) return nullptr;
  auto image = std::make_shared<NSImage>(CGSize{static_cast<double>(shape % 33), static_cast<double>(in.byte() % 33)});
  image->lockFocus();
  NSColor::colorWithSRGBRed(1, 0, 0, 0.75)->set();
  NSRectFillUsingOperation({{0, 0}, {image->size().width / 2, image->size().height}}, NSCompositingOperationCopy);
  image->unlockFocus();
  // Must follow the painting, which then never works on more than 32 x 32; later calls see
  // whatever numbers the input gave.
  if (shape >= 224) image->setSize(sizeFrom(in));
  return image;
}

// The answer keeps to the limits: no pixels, or at most the limits' worth.
void expectWithinLimits(const std::shared_ptr<NSImage>& image) {
  // No image and an image without backing are both accepted answers.
  if (!image || !image->hasBacking()) return;
  // Held in 64 bits, and each side is checked before the product is formed, so the multiplication
  // cannot overflow.
  const std::int64_t wide = image->pixelsWide(), high = image->pixelsHigh();
  if (wide < 0 || high < 0 || wide > NSImage::kMaximumPixelsPerSide || high > NSImage::kMaximumPixelsPerSide ||
      wide * high > NSImage::kMaximumPixelCount) {
    std::abort();
  }
  // The colour is dropped; the read itself is what matters, as it touches the backing.
  image->pixelAtPoint({0, 0});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ImageCompositing;
  FuzzInput in(data, size);
  const std::uint8_t operation = in.byte();
  auto a = sourceFrom(in);
  auto b = sourceFrom(in);
  // A missing source counts as zero by zero, which is affordable, so null images still reach the
  // library.
  const CGSize sizeA = a ? a->size() : CGSizeZero;
  const CGSize sizeB = b ? b->size() : CGSizeZero;
  std::shared_ptr<NSImage> out;
  // A case held back by the budget leaves the result null, which the final check accepts.
  switch (operation % 18) {
    case 0: {
      const CGSize s = sizeFrom(in);
      if (affordable(s)) out = imageWithColor(colorFrom(in), s);
      break;
    }
    case 1: out = borderedImageWithImage(a, colorFrom(in), in.number()); break;
    case 2:
      if (affordable(sizeB)) out = imageWithBorderImage(a, b, CGPoint{in.number(), in.number()});
      break;
    case 3: {
      auto mask = sourceFrom(in);
      if (affordable(sizeB)) out = imageWithBorderImage(a, b, mask, CGPoint{in.number(), in.number()});
      break;
    }
    case 4: out = imageWithImageMask(a, b); break;
    case 5: out = imageWithImage(a, b); break;
    case 6:
      if (affordable(sizeA)) out = imageWithColoredCircle(a, colorFrom(in), rectFrom(in));
      break;
    case 7:
      if (affordable(sizeB)) out = imageWithOverlayImage(a, b);
      break;
    case 8: out = ImageResizing::imageByFlippingWithHorizontally(a, in.flag(), in.flag()); break;
    case 9: {
      const CGSize s = sizeFrom(in);
      const CGRect r = rectFrom(in);
      const double scale = in.number();
      // The budget applies to the size after scaling: 600 x 600 at scale 2 is 1,440,000 pixels and
      // is skipped, though 360,000 would have passed.
      if (affordable({s.width * scale, s.height * scale})) out = ImageResizing::imageResizedToSize(a, s, r, scale);
      break;
    }
    case 10: {
      const CGSize s = sizeFrom(in);
      if (affordable(s)) out = ImageResizing::imageResizedToSize(a, s);
      break;
    }
    case 11: {
      const double side = in.number();
      // Judged as a full square of that side, so 1024 is the largest drawable side tried.
      if (affordable({side, side})) out = ImageResizing::squaredImageResizedToMaxSidelength(a, side);
      break;
    }
    case 12: {
      const double side = in.number();
      if (affordable({side, side})) out = ImageResizing::imageResizedToMaxSidelength(a, side);
      break;
    }
    case 13: {
      const double factor = in.number();
      if (affordable({sizeA.width * factor, sizeA.height * factor})) {
        out = ImageResizing::imageResizedByScalingFactor(a, factor);
      }
      break;
    }
    case 14:
    case 15: {
      const double dx = in.number(), dy = in.number();
      const std::int64_t n = in.count();
      // Case 15 reads its offsets as fractions of the source's size, case 14 as plain distances.
      // With a source 32 wide, a factor of 0.5 and a count of 4, the step is 16 and the width
      // judged is 32 + 4 * 16 = 96.
      const bool factors = operation % 18 == 15;
      const double stepX = factors ? dx * sizeA.width : dx, stepY = factors ? dy * sizeA.height : dy;
      // The estimate is made in floating point, where a huge count cannot overflow as an integer
      // would.
      const double k = static_cast<double>(n);
      if (!affordable({sizeA.width + k * stepX, sizeA.height + k * stepY})) break;
      out = factors ? StackedImage::stackedImageWithImageHorizontalOffsetFactor(a, dx, dy, n)
                    : StackedImage::stackedImageWithImageHorizontalOffset(a, dx, dy, n);
      break;
    }
    case 16: {
      const double step = in.number();
      const std::int64_t n = in.count();
      const double k = static_cast<double>(n);
      if (affordable({sizeA.width + k * step, sizeA.height + k * step})) {
        out = StackedImage::stackedImageWithImageOffset(a, step, n);
      }
      break;
    }
    case 17: {
      std::vector<std::shared_ptr<NSValue>> frames;
      // Starts as the zero rectangle, not the null one, so the union takes in the origin: a single
      // frame at 100, 100 of 50 x 50 gives 150 x 150.
      CGRect all = CGRectZero;
      for (int i = in.byte() % 5; i > 0; --i) {
        const CGRect r = rectFrom(in);
        all = CGRectUnion(all, r);
        frames.push_back(NSValue::valueWithRect(r));
      }
      const CGRect highlight = rectFrom(in);
      // The union goes through the library's own scaling first, so the budget is held against the
      // scaled size, not the screen coordinates.
      if (affordable(ScreenConfigurationImage::screenConfigurationScaleRect(all).size)) {
        out = ScreenConfigurationImage::imageForScreenFrames(frames, highlight, colorFrom(in), colorFrom(in),
                                                             colorFrom(in));
      }
      break;
    }
  }
  expectWithinLimits(out);
  return 0;
}
