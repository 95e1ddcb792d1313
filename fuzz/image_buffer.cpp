// The image buffer processor over a provider of any size, bits per pixel and row
// stride, asked for images and draws of any rectangles. The provider's bytes are
// exactly what its layout says the picture takes ((height - 1) rows of bytesPerRow and
// the last row's pixels), with an unreadable page right after them (or right before,
// as the input chooses): a byte read outside, by the library or by pixman under it,
// ends the run.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "zrkeel/ZRImageBufferProcessor.h"

namespace {

// The most bytes a provider holds: enough for a 1024 x 1024 picture.
constexpr std::uint64_t kMaximumBufferBytes = 4u << 20;

// Memory of exactly the bytes asked for, ending (or starting) at an inaccessible page.
class GuardedBytes {
 public:
  GuardedBytes(std::uint64_t bytes, bool guardBefore) {
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t pages = (bytes + page - 1) / page;
    length_ = (pages + 1) * page;
    void* mapping = ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    mapping_ = static_cast<std::uint8_t*>(mapping);
    if (guardBefore) {
      ::mprotect(mapping_, page, PROT_NONE);
      bytes_ = mapping_ + page;
    } else {
      ::mprotect(mapping_ + pages * page, page, PROT_NONE);
      bytes_ = mapping_ + pages * page - bytes;
    }
  }
  ~GuardedBytes() { ::munmap(mapping_, length_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  std::uint8_t* bytes() const noexcept { return bytes_; }

 private:
  std::uint8_t* mapping_ = nullptr;
  std::uint8_t* bytes_ = nullptr;
  std::uint64_t length_ = 0;
};

class Provider : public NSObject, public ZRImageBufferDataProviding {
 public:
  Provider(const std::uint8_t* bytes, CGSize size, std::uint64_t bitsPerPixel, std::uint64_t bytesPerRow, bool busy)
      : bytes_(bytes), size_(size), bitsPerPixel_(bitsPerPixel), bytesPerRow_(bytesPerRow), busy_(busy) {}
  const std::uint8_t* buffer() override { return bytes_; }
  CGSize bufferSize() override { return size_; }
  std::uint64_t bitsPerPixel() override { return bitsPerPixel_; }
  std::uint64_t bytesPerRow() override { return bytesPerRow_; }
  bool tryLock() override {
    if (busy_ || locked_) return false;
    locked_ = true;
    return true;
  }
  void unlock() override {
    if (!locked_) std::abort();  // unlocked what it never locked
    locked_ = false;
  }

 private:
  const std::uint8_t* bytes_;
  CGSize size_;
  std::uint64_t bitsPerPixel_;
  std::uint64_t bytesPerRow_;
  bool busy_;
  bool locked_ = false;
};

CGRect rectangle(FuzzInput& in) {
  const double x = in.number(), y = in.number(), w = in.number(), h = in.number();
  return {{x, y}, {w, h}};
}

// The bytes a picture of the layout takes, or 0 when it takes none or too many.
std::uint64_t pictureBytes(std::uint64_t wide, std::uint64_t high, std::uint64_t bitsPerPixel,
                           std::uint64_t bytesPerRow) {
  if (wide == 0 || high == 0) return 0;
  const std::uint64_t lastRow = (wide * bitsPerPixel + 7) / 8;
  const double total = static_cast<double>(high - 1) * static_cast<double>(bytesPerRow) + static_cast<double>(lastRow);
  return total <= static_cast<double>(kMaximumBufferBytes) ? (high - 1) * bytesPerRow + lastRow : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  static constexpr std::uint64_t kBitsPerPixel[] = {32, 32, 32, 24, 16, 8, 64, 0, 1, 31, 33, 128};
  const std::uint64_t wide = in.byte() | (in.byte() & 3) << 8;  // 0 to 1023
  const std::uint64_t high = in.byte() | (in.byte() & 3) << 8;
  const std::uint64_t bitsPerPixel = kBitsPerPixel[in.byte() % std::size(kBitsPerPixel)];
  // Rows of exactly their pixels, padded, shorter than their pixels, or unaligned.
  const std::uint64_t rowBytes = (wide * bitsPerPixel + 7) / 8;
  const std::int64_t slack = static_cast<std::int8_t>(in.byte());
  const std::uint64_t bytesPerRow = slack < 0 && static_cast<std::uint64_t>(-slack) > rowBytes ? 0 : rowBytes + slack;
  const bool guardBefore = in.flag();
  const bool busy = in.byte() == 0xFF;
  const std::uint64_t bytes = pictureBytes(wide, high, bitsPerPixel, bytesPerRow);
  if (bytes == 0) return 0;

  GuardedBytes memory(bytes, guardBefore);
  std::memset(memory.bytes(), 0x5A, bytes);
  auto provider = std::make_shared<Provider>(memory.bytes(), CGSize{double(wide), double(high)}, bitsPerPixel,
                                             bytesPerRow, busy);
  ZRImageBufferProcessor processor(provider);
  processor.setDrawOverlayCallback([](const CGContextRef& overlaid, CGRect piece) {
    CGContextStrokeRectWithWidth(overlaid, piece, 2);
  });
  // As large as the picture, so that a piece drawn at its own place is read whole.
  CGContextRef context = CGBitmapContextCreate(nullptr, wide, high, 8, 0, CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB),
                                               kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst);
  if (!context) std::abort();

  for (int step = 0; step < 8 && in.byte() != 0; ++step) {
    switch (in.byte() % 6) {
      case 0: processor.copyImage(); break;
      case 1: {
        CGRect actual = CGRectNull;
        if (processor.copyImageInRect(rectangle(in), &actual) && CGRectIsNull(actual)) std::abort();
        break;
      }
      case 2:
        // A busy lock, and only that, refuses a draw.
        if (processor.drawBufferInRect(rectangle(in), context) == busy) std::abort();
        break;
      case 3: {
        const CGRect whole{{0, 0}, {double(wide), double(high)}};
        if (processor.drawCompleteBufferInRect(in.flag() ? whole : rectangle(in), context) == busy) std::abort();
        break;
      }
      case 4: processor.setSize({in.number(), in.number()}); break;
      case 5: processor.setSize({double(wide), double(high)}); break;
    }
  }
  return 0;
}
