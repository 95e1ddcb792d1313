// Gallery tile of the image buffer processor: a generated raw pixel buffer drawn into
// an image, a piece of it marked by the overlay callback.
#include <cstdint>
#include <mutex>
#include <vector>

#include "gallery/Gallery.h"
#include "zrkeel/platform/appkit/NSGraphicsContext.h"
#include "zrkeel/ZRImageBufferProcessor.h"

namespace zrkeel::cli {
namespace {

// A desktop-like picture: a gradient with one window on it, in the buffer layout (rows
// top first, little-endian words with the top byte unused).
class GeneratedScreen : public NSObject, public ZRImageBufferDataProviding {
 public:
  static constexpr std::size_t kWide = 128, kHigh = 80;

  GeneratedScreen() : words_(kWide * kHigh) {
    for (std::size_t y = 0; y < kHigh; ++y) {
      for (std::size_t x = 0; x < kWide; ++x) {
        std::uint32_t red = 40 + x / 4, green = 70 + y / 2, blue = 150 + (x + y) / 4;
        const bool window = x >= 20 && x < 84 && y >= 14 && y < 60;
        if (window) red = green = blue = y < 22 ? 90 : 236;  // title bar, then the content
        words_[y * kWide + x] = red << 16 | green << 8 | blue;
      }
    }
  }

  const std::uint8_t* buffer() override { return reinterpret_cast<const std::uint8_t*>(words_.data()); }
  CGSize bufferSize() override { return {double(kWide), double(kHigh)}; }
  std::uint64_t bitsPerPixel() override { return 32; }
  std::uint64_t bytesPerRow() override { return kWide * 4; }
  bool tryLock() override { return lock_.try_lock(); }
  void unlock() override { lock_.unlock(); }

 private:
  std::vector<std::uint32_t> words_;
  std::mutex lock_;
};

std::shared_ptr<NSImage> bufferWithOverlay() {
  ZRImageBufferProcessor processor(std::make_shared<GeneratedScreen>());
  processor.setDrawOverlayCallback([](const CGContextRef& context, CGRect piece) {
    CGContextSetRGBFillColor(context, 1.0, 0.55, 0.1, 0.25);
    CGContextFillRect(context, piece);
    CGContextSetRGBStrokeColor(context, 1.0, 0.55, 0.1, 1.0);
    CGContextStrokeRectWithWidth(context, CGRectInset(piece, 1, 1), 2);
  });
  const CGSize size = processor.size();
  auto image = std::make_shared<NSImage>(size);
  image->lockFocus();
  auto context = NSGraphicsContext::currentContext()->CGContext();
  processor.drawCompleteBufferInRect({{0, 0}, size}, context);
  // The window's lower right and what lies beyond it, reaching past the picture's edge.
  processor.drawBufferInRect({{64, 8}, {80, 30}}, context);
  image->unlockFocus();
  return image;
}

const GalleryRegistration registration({
    {"4 screen", "raw buffer, overlay", bufferWithOverlay},
});

}  // namespace
}  // namespace zrkeel::cli
