#include "zrkeel/ZRImageBufferProcessor.h"

#include <cstdint>

#include "foundation_interface/ZRFoundation.h"
#include "platform/detail/Boundary.h"

ZRImageBufferDataProviding::~ZRImageBufferDataProviding() = default;
ZRImageBufferProcessing::~ZRImageBufferProcessing() = default;

namespace {

// The buffer's pixels: 32-bit little-endian words, the most significant byte skipped.
constexpr CGBitmapInfo kBufferBitmapInfo = kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst;

// A whole number of the clamped rectangle as an index; false when it has none (a
// picture size too large to address).
bool toIndex(CGFloat value, std::uint64_t* index) {
  if (!(value >= 0.0 && value < 9.2e18)) return false;
  *index = static_cast<std::uint64_t>(value);
  return true;
}

// Gives the provider's lock back when a draw ends, after the image made under it.
class HeldLock {
 public:
  explicit HeldLock(ZRImageBufferProcessor& processor) : processor_(processor) {}
  ~HeldLock() { processor_.unlock(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  ZRImageBufferProcessor& processor_;
};

}  // namespace

ZRImageBufferProcessor::ZRImageBufferProcessor(
    std::shared_ptr<ZRImageBufferDataProviding> imageBufferDataProvider) noexcept
    : imageBufferDataProvider_(std::move(imageBufferDataProvider)),
      // Without memory for it no space: the processor then makes no images.
      colorSpace_(
          zrkeel::platform::guarded([] { return CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB); })),
      size_(imageBufferDataProvider_ ? imageBufferDataProvider_->bufferSize() : CGSizeZero) {}

ZRImageBufferProcessor::~ZRImageBufferProcessor() = default;

bool ZRImageBufferProcessor::tryLock() noexcept { return imageBufferDataProvider_ && imageBufferDataProvider_->tryLock(); }

void ZRImageBufferProcessor::unlock() noexcept {
  if (imageBufferDataProvider_) imageBufferDataProvider_->unlock();
}

CGImageRef ZRImageBufferProcessor::copyImage() noexcept {
  CGRect actual;
  return copyImageInRect(CGRectMake(0, 0, size_.width, size_.height), &actual);
}

CGImageRef ZRImageBufferProcessor::copyImageInRect(CGRect rect, CGRect* actualRect) noexcept {
  ZRImageBufferDataProviding* provider = imageBufferDataProvider_.get();
  if (!provider) return nullptr;
  const std::uint8_t* buffer = provider->buffer();
  if (!buffer) return nullptr;
  const CGSize bufferSize = provider->bufferSize();
  const CGRect actual = ZRCGIntegralRectWithMaxiumum(rect, bufferSize);
  if (CGRectIsEmpty(actual) || CGRectIsInfinite(actual) || CGRectIsNull(actual)) return nullptr;
  const std::uint64_t bitsPerPixel = provider->bitsPerPixel();
  const std::uint64_t bytesPerPixel = bitsPerPixel / 8;
  const std::uint64_t stride = provider->bytesPerRow();

  // Rows are stored top row first; rectangles count them from the bottom.
  std::uint64_t firstRow, firstColumn, width, height;
  if (!toIndex(bufferSize.height - CGRectGetMaxY(actual), &firstRow) ||
      !toIndex(CGRectGetMinX(actual), &firstColumn) || !toIndex(CGRectGetWidth(actual), &width) ||
      !toIndex(CGRectGetHeight(actual), &height)) {
    return nullptr;
  }
  // The span declared is only what the image reads: every row but its last in full, and
  // the last one's pixels. A piece that starts right of column 0 and takes the bottom row
  // ends there, where the provider's memory may end too.
  std::uint64_t offset, columnOffset, length, lastRowLength;
  if (__builtin_mul_overflow(firstRow, stride, &offset) ||
      __builtin_mul_overflow(firstColumn, bytesPerPixel, &columnOffset) ||
      __builtin_add_overflow(offset, columnOffset, &offset) ||
      __builtin_mul_overflow(height - 1, stride, &length) ||
      __builtin_mul_overflow(width, bytesPerPixel, &lastRowLength) ||
      __builtin_add_overflow(length, lastRowLength, &length)) {
    return nullptr;
  }
  CGImageRef image = zrkeel::platform::guarded([&] {
    const CGDataProviderRef data = CGDataProviderCreateWithData(nullptr, buffer + offset, length, nullptr);
    return CGImageCreate(width, height, 8, bitsPerPixel, stride, colorSpace_, kBufferBitmapInfo, data, nullptr, true,
                         kCGRenderingIntentDefault);
  });
  if (!image) return nullptr;
  if (actualRect) *actualRect = actual;
  return image;
}

bool ZRImageBufferProcessor::drawBufferInRect(CGRect rect, const CGContextRef& context) noexcept {
  if (!tryLock()) return false;
  const HeldLock lock(*this);
  CGRect actual = CGRectNull;
  const CGImageRef image = copyImageInRect(rect, &actual);
  if (!image) return true;
  if (actual.origin.y < 0) actual.origin.y = 0;
  if (actual.origin.x < 0) actual.origin.x = 0;
  zrkeel::platform::guarded([&] { CGContextDrawImage(context, actual, image); });
  // A copy, so that a callback that replaces itself finishes its call (none when there
  // is no memory for the copy).
  const ZRDrawOverlayCallback overlay = zrkeel::platform::guarded([this] { return drawOverlayCallback_; });
  if (overlay) zrkeel::platform::runCallerCode(overlay, context, actual);
  return true;
}

bool ZRImageBufferProcessor::drawCompleteBufferInRect(CGRect rect, const CGContextRef& context) noexcept {
  if (!tryLock()) return false;
  const HeldLock lock(*this);
  if (const CGImageRef image = copyImage()) {
    zrkeel::platform::guarded([&] { CGContextDrawImage(context, rect, image); });
  }
  return true;
}
