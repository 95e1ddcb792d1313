/*
 * Checks how ZRImageBufferProcessor turns a provider's pixel buffer into images and draws them.
 * LockedPicture plays the provider: each pixel encodes its own column and row, and its mutex and
 * unlock count show whether a draw gave the lock back. Rectangles have their origin at the bottom
 * left while buffer rows run from the top, so expectations convert with the picture's height minus
 * the upper edge. drawBufferInRect() tries the lock, draws the clipped piece, runs the overlay and
 * unlocks; drawCompleteBufferInRect() scales the whole picture and calls no overlay. Both answer
 * false when the lock could not be had.
 */
#include "zrkeel/ZRImageBufferProcessor.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "zrkeel/platform/coregraphics/CGContext.h"
#include "tests/support/FailingAllocations.h"

namespace {

// Bytes that end right before a page that may not be touched: reading one byte past
// them faults, in the library and in the backends alike.
class GuardedBytes {
 public:
  // The size is rounded up to whole pages and one more page is added as the barrier. With
  // 4096-byte pages and 40000 bytes, the mapping is 40960 + 4096 = 45056 bytes and the data starts
  // 960 bytes in, which puts its end exactly on the barrier.
  explicit GuardedBytes(std::size_t size) : size_(size) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mapped_ = (size + page - 1) / page * page + page;
    base_ = static_cast<std::uint8_t*>(mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base_ == MAP_FAILED) throw std::bad_alloc();
    mprotect(base_ + mapped_ - page, page, PROT_NONE);
    data_ = base_ + mapped_ - page - size;
  }
  ~GuardedBytes() { munmap(base_, mapped_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  std::uint8_t* data() const { return data_; }
  std::uint8_t* end() const { return data_ + size_; }

 private:
  std::size_t size_, mapped_;
  std::uint8_t* base_;
  std::uint8_t* data_;
};

// The word of the buffer's pixel in a column and a row from the top: red 0x40, green the
// row, blue the column (both below 256 in these tests).
std::uint32_t word(std::size_t column, std::size_t row) {
  // Row 95, column 3 gives 0x405F03. The constant red tells a drawn pixel from an empty one even
  // at row 0, column 0.
  return 0x400000u | static_cast<std::uint32_t>((row & 0xFF) << 8 | (column & 0xFF));
}

// A picture filled with word(), guarded by a real lock, whose memory ends right after
// its last pixel (rows before the last may be padded). Counts its unlocks.
class LockedPicture : public NSObject, public ZRImageBufferDataProviding {
 public:
  // A stride of 0 means tightly packed rows. The last row has no padding: 64 by 48 pixels with a
  // stride of 272 take 47 * 272 + 256 = 13040 bytes rather than 48 * 272 = 13056, so code that
  // reads a full stride for the last row hits the barrier.
  LockedPicture(std::size_t wide, std::size_t high, std::size_t stride = 0)
      : wide_(wide), high_(high), stride_(stride ? stride : wide * 4), bytes_((high - 1) * stride_ + wide * 4) {
    for (std::size_t y = 0; y < high; ++y) {
      for (std::size_t x = 0; x < wide; ++x) set(x, y, word(x, y));
    }
  }

  void set(std::size_t column, std::size_t row, std::uint32_t w) {
    std::memcpy(bytes_.data() + row * stride_ + column * 4, &w, 4);
  }
  const std::uint8_t* end() const { return bytes_.end(); }

  const std::uint8_t* buffer() override { return hasPicture ? bytes_.data() : nullptr; }
  CGSize bufferSize() override { return {static_cast<CGFloat>(wide_), static_cast<CGFloat>(high_)}; }
  std::uint64_t bitsPerPixel() override { return bits; }
  std::uint64_t bytesPerRow() override { return stride_; }
  bool tryLock() override {
    if (!mutex.try_lock()) return false;
    locked = true;
    return true;
  }
  void unlock() override {
    // The count and the flag change before the mutex is released, so they are still guarded by it.
    ++unlocks;
    locked = false;
    mutex.unlock();
  }

  std::mutex mutex;
  bool locked = false;
  int unlocks = 0;
  // Turning this off makes buffer() null while the size and stride still describe a full picture.
  bool hasPicture = true;
  std::uint64_t bits = 32;

 private:
  std::size_t wide_, high_, stride_;
  GuardedBytes bytes_;
};

// The null data pointer and the row length of 0 leave the memory and its stride to the context,
// which is why pixelAt() asks for the row length instead of assuming four bytes per column. The
// format reads as words of 0x00RRGGBB, the layout that word() produces.
CGContextRef contextOfSize(std::size_t wide, std::size_t high) {
  return CGBitmapContextCreate(nullptr, wide, high, 8, 0, CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB),
                               kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst);
}

// The pixel of a context in a column and a row from the top, without the skipped byte.
std::uint32_t pixelAt(const CGContextRef& context, std::size_t column, std::size_t row) {
  std::uint32_t w;
  const auto* data = static_cast<const std::uint8_t*>(CGBitmapContextGetData(context));
  std::memcpy(&w, data + row * CGBitmapContextGetBytesPerRow(context) + column * 4, 4);
  return w & 0xFFFFFF;
}

// Holds the picture's lock on another thread until it goes.
class LockHeldElsewhere {
 public:
  // The constructor returns only after the thread has the mutex, so a tryLock() that follows is
  // sure to find it taken. Another thread is needed because calling try_lock() on a std::mutex
  // that the same thread already owns is undefined.
  explicit LockHeldElsewhere(std::mutex& mutex)
      : holder_([&mutex, taken = &taken_, release = release_.get_future()]() mutable {
          std::lock_guard<std::mutex> hold(mutex);
          taken->set_value();
          release.wait();
        }) {
    taken_.get_future().wait();
  }
  // The join makes sure that the mutex is free again once the destructor returns.
  ~LockHeldElsewhere() {
    release_.set_value();
    holder_.join();
  }

 private:
  // The promises stand before the thread so that they are constructed first; its function uses
  // them as soon as it starts.
  std::promise<void> taken_, release_;
  std::thread holder_;
};

class ImageBufferProcessor : public ::testing::Test {
 protected:
  // The picture must be declared before the processor, whose initialiser reads it. Its rows take
  // 400 bytes, the figure used in the address checks below.
  std::shared_ptr<LockedPicture> picture = std::make_shared<LockedPicture>(100, 100);
  ZRImageBufferProcessor processor{picture};
};

TEST_F(ImageBufferProcessor, StartsWithThePicturesSizeAndAGenericRGBSpace) {
  EXPECT_EQ(processor.size(), (CGSize{100, 100}));
  EXPECT_EQ(processor.imageBufferDataProvider(), picture);
  EXPECT_EQ(CGColorSpaceGetModel(processor.colorSpace()), kCGColorSpaceModelRGB);
  EXPECT_EQ(processor.colorSpace()->name(), kCGColorSpaceGenericRGB);
  EXPECT_FALSE(processor.drawOverlayCallback());
}

struct PieceCase {
  const char* what;
  CGRect requested;
  CGRect actual;  // CGRectNull: no image
  friend void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.what; }
};

class ImageBufferPiece : public ImageBufferProcessor, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(ImageBufferPiece, CoversThePartInsideThePictureInPlace) {
  const PieceCase& c = GetParam();
  // An unlikely start value shows whether a request that gives no image wrote to the out
  // parameter.
  const CGRect untouched = CGRectMake(-7, -7, 7, 7);
  CGRect actual = untouched;
  auto image = processor.copyImageInRect(c.requested, &actual);
  if (CGRectIsNull(c.actual)) {
    EXPECT_EQ(image, nullptr) << c.what;
    EXPECT_EQ(actual, untouched) << c.what;
    return;
  }
  ASSERT_NE(image, nullptr) << c.what;
  EXPECT_EQ(actual, c.actual) << c.what;
  const auto wide = static_cast<std::size_t>(c.actual.size.width);
  const auto high = static_cast<std::size_t>(c.actual.size.height);
  EXPECT_EQ(CGImageGetWidth(image), wide);
  EXPECT_EQ(CGImageGetHeight(image), high);
  // The image's top left is the buffer's pixel in the piece's first column and in the
  // row (from the top) of the piece's top edge.
  const auto column = static_cast<std::size_t>(c.actual.origin.x);
  // For the piece {95, 92, 5, 8} the upper edge is at 100, so the top row is 0 and the data starts
  // at byte 95 * 4 = 380. For {0, 0, 10, 10} it is row 90, byte 36000.
  const auto topRow = static_cast<std::size_t>(100 - CGRectGetMaxY(c.actual));
  // Equal addresses show that the image uses the picture's memory and not a copy of it.
  EXPECT_EQ(CGImageGetDataProvider(image)->data(), picture->buffer() + topRow * 400 + column * 4);
  auto context = contextOfSize(wide, high);
  CGContextDrawImage(context, {{0, 0}, c.actual.size}, image);
  EXPECT_EQ(pixelAt(context, 0, 0), word(column, topRow)) << c.what;
  EXPECT_EQ(pixelAt(context, wide - 1, high - 1), word(column + wide - 1, topRow + high - 1)) << c.what;
}

// Requests are widened to whole pixels and clipped to the picture. {1.5, 2.25, 3.5, 3.5} reaches
// to x = 5 and y = 5.75, so the span from 1 to 5 and from 2 to 6 holds it, a piece of 4 by 4.
// Sharing just an edge counts as no overlap.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, ImageBufferPiece,
    ::testing::Values(PieceCase{"bottom-left corner: the bottom rows", {{0, 0}, {10, 10}}, {{0, 0}, {10, 10}}},
                      PieceCase{"whole picture", {{0, 0}, {100, 100}}, {{0, 0}, {100, 100}}},
                      PieceCase{"past the right and top edges", {{95, 92}, {10, 20}}, {{95, 92}, {5, 8}}},
                      PieceCase{"past the left and bottom edges", {{-5, -3}, {10, 10}}, {{0, 0}, {5, 7}}},
                      PieceCase{"larger than the picture", {{-50, -50}, {300, 300}}, {{0, 0}, {100, 100}}},
                      PieceCase{"fractional: whole pixels holding it", {{1.5, 2.25}, {3.5, 3.5}}, {{1, 2}, {4, 4}}},
                      PieceCase{"outside", {{200, 10}, {10, 10}}, CGRectNull},
                      PieceCase{"touching the right edge only", {{100, 10}, {10, 10}}, CGRectNull},
                      PieceCase{"no area", {{10, 10}, {0, 5}}, CGRectNull},
                      PieceCase{"null", CGRectNull, CGRectNull},
                      PieceCase{"endless: the whole picture", CGRectInfinite, {{0, 0}, {100, 100}}}));

TEST_F(ImageBufferProcessor, AByteChangedAfterTheImageWasMadeShowsWhenItIsDrawn) {
  CGRect actual;
  auto image = processor.copyImageInRect({{0, 0}, {10, 10}}, &actual);
  ASSERT_NE(image, nullptr);
  // The piece covers buffer rows 90 to 99, so row 95 lands in row 5 of the context.
  picture->set(3, 95, 0x00ABCDEF);  // the fourth column, the fifth row of the piece from its bottom
  auto context = contextOfSize(10, 10);
  CGContextDrawImage(context, {{0, 0}, {10, 10}}, image);
  EXPECT_EQ(pixelAt(context, 3, 5), 0xABCDEFu);
}

struct SizeCase {
  const char* what;
  CGSize size;
  CGSize imageSize;
  friend void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.what; }
};

class ImageBufferSize : public ImageBufferProcessor, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ImageBufferSize, CopyImageTakesTheBottomLeftPartOfThatSize) {
  const SizeCase& c = GetParam();
  // The size is kept as given, even beyond the picture; clipping shows in the image. A size of 30
  // by 20 starts at row 80, byte 32000, and 250 by 180 is cut to 100 by 100.
  processor.setSize(c.size);
  EXPECT_EQ(processor.size(), c.size);
  auto image = processor.copyImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CGImageGetWidth(image), static_cast<std::size_t>(c.imageSize.width)) << c.what;
  EXPECT_EQ(CGImageGetHeight(image), static_cast<std::size_t>(c.imageSize.height)) << c.what;
  const auto topRow = static_cast<std::size_t>(100 - c.imageSize.height);
  EXPECT_EQ(CGImageGetDataProvider(image)->data(), picture->buffer() + topRow * 400) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImageBufferSize,
                         ::testing::Values(SizeCase{"the picture's", {100, 100}, {100, 100}},
                                           SizeCase{"larger", {250, 180}, {100, 100}},
                                           SizeCase{"smaller", {30, 20}, {30, 20}}));

TEST_F(ImageBufferProcessor, WithoutAPictureMakesNoImageAndDrawsNothing) {
  picture->hasPicture = false;
  CGRect actual = CGRectZero;
  EXPECT_EQ(processor.copyImage(), nullptr);
  EXPECT_EQ(processor.copyImageInRect({{0, 0}, {10, 10}}, &actual), nullptr);
  EXPECT_EQ(actual, CGRectZero);
  int overlays = 0;
  processor.setDrawOverlayCallback([&](const CGContextRef&, CGRect) { ++overlays; });
  // True reports that the lock was obtained, not that something was drawn.
  EXPECT_TRUE(processor.drawBufferInRect({{0, 0}, {10, 10}}, contextOfSize(10, 10)));
  EXPECT_TRUE(processor.drawCompleteBufferInRect({{0, 0}, {10, 10}}, contextOfSize(10, 10)));
  EXPECT_EQ(overlays, 0);
  // The two draws account for both unlocks, so the copy methods leave locking to their caller.
  EXPECT_EQ(picture->unlocks, 2);
}

TEST_F(ImageBufferProcessor, ALayoutItCannotShowWithoutACopyGivesNoImageAndNoOverlay) {
  picture->bits = 24;
  CGRect actual;
  EXPECT_EQ(processor.copyImageInRect({{0, 0}, {10, 10}}, &actual), nullptr);
  int overlays = 0;
  processor.setDrawOverlayCallback([&](const CGContextRef&, CGRect) { ++overlays; });
  auto context = contextOfSize(100, 100);
  EXPECT_TRUE(processor.drawBufferInRect({{0, 0}, {10, 10}}, context));
  EXPECT_EQ(overlays, 0);
  EXPECT_EQ(pixelAt(context, 0, 99), 0u);
  EXPECT_EQ(picture->unlocks, 1);
}

TEST_F(ImageBufferProcessor, DrawsThePieceAtItsOwnPlaceThenTheOverlayWithItsRectangle) {
  auto context = contextOfSize(100, 100);
  std::vector<CGRect> overlaid;
  processor.setDrawOverlayCallback([&](const CGContextRef& c, CGRect rect) {
    EXPECT_EQ(c, context);
    EXPECT_TRUE(picture->locked) << "the overlay runs under the lock";
    overlaid.push_back(rect);
    // A single white pixel at the piece's origin proves both the order and the coordinates: had
    // the overlay run first, the piece would have covered it.
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextFillRect(c, {rect.origin, {1, 1}});
  });
  EXPECT_TRUE(processor.drawBufferInRect({{95.5, -3}, {10, 10}}, context));
  ASSERT_EQ(overlaid.size(), 1u);
  // The request spans 95.5 to 105.5 across and -3 to 7 upwards. Widened and clipped, that is 95 to
  // 100 and 0 to 7, which are rows 93 to 99 from the top.
  EXPECT_EQ(overlaid[0], (CGRect{{95, 0}, {5, 7}}));
  EXPECT_EQ(pixelAt(context, 95, 99), 0xFFFFFFu);  // the overlay, on top
  EXPECT_EQ(pixelAt(context, 96, 99), word(96, 99));
  EXPECT_EQ(pixelAt(context, 99, 93), word(99, 93));
  EXPECT_EQ(pixelAt(context, 99, 92), 0u);  // above the piece
  EXPECT_EQ(pixelAt(context, 94, 99), 0u);  // left of it
  EXPECT_FALSE(picture->locked);
  EXPECT_EQ(picture->unlocks, 1);
}

// The overlay is the caller's code: what it throws ends the process rather than pass
// through a draw that promises not to throw.
TEST_F(ImageBufferProcessor, AnOverlayThatThrowsEndsTheProcess) {
  // The threadsafe style starts the test binary anew for the child instead of running on from a
  // bare fork, which matters in a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  processor.setDrawOverlayCallback([](const CGContextRef&, CGRect) { throw std::runtime_error("overlay failed"); });
  // The throw happens in the child process, so the parent's picture stays unlocked and the same
  // fixture can draw again below.
  EXPECT_DEATH(processor.drawBufferInRect({{0, 0}, {10, 10}}, contextOfSize(100, 100)), "overlay failed");
  processor.setDrawOverlayCallback(nullptr);
  EXPECT_TRUE(processor.drawBufferInRect({{0, 0}, {10, 10}}, contextOfSize(100, 100)));
  EXPECT_FALSE(picture->locked);
}

TEST_F(ImageBufferProcessor, AnOverlayMayReplaceItselfWhileItRuns) {
  int calls = 0;
  processor.setDrawOverlayCallback([this, &calls, keep = std::make_shared<int>(7)](const CGContextRef&, CGRect) {
    processor.setDrawOverlayCallback(nullptr);
    calls += *keep;  // still there: the processor called a copy
  });
  EXPECT_TRUE(processor.drawBufferInRect({{0, 0}, {10, 10}}, contextOfSize(100, 100)));
  EXPECT_EQ(calls, 7);
  // The replacement made during the draw must outlast it: the processor may not put the copy it
  // called back afterwards.
  EXPECT_FALSE(processor.drawOverlayCallback());
}

TEST_F(ImageBufferProcessor, WithoutAnOverlayOnlyDrawsThePiece) {
  auto context = contextOfSize(100, 100);
  EXPECT_TRUE(processor.drawBufferInRect({{10, 10}, {20, 20}}, context));
  // The piece spans columns 10 to 29 and rows 100 - 30 = 70 to 89, so column 30 is the first one
  // outside.
  EXPECT_EQ(pixelAt(context, 10, 89), word(10, 89));
  EXPECT_EQ(pixelAt(context, 29, 70), word(29, 70));
  EXPECT_EQ(pixelAt(context, 30, 70), 0u);
}

TEST_F(ImageBufferProcessor, ARectangleOutsideDrawsNothingAndCallsNoOverlay) {
  auto context = contextOfSize(100, 100);
  int overlays = 0;
  processor.setDrawOverlayCallback([&](const CGContextRef&, CGRect) { ++overlays; });
  EXPECT_TRUE(processor.drawBufferInRect({{-20, 0}, {10, 10}}, context));
  EXPECT_EQ(overlays, 0);
  EXPECT_EQ(pixelAt(context, 0, 99), 0u);
  EXPECT_EQ(picture->unlocks, 1);
}

TEST_F(ImageBufferProcessor, ABusyLockReturnsFalseWithoutDrawingCallingOrUnlocking) {
  auto context = contextOfSize(100, 100);
  int overlays = 0;
  processor.setDrawOverlayCallback([&](const CGContextRef&, CGRect) { ++overlays; });
  {
    const LockHeldElsewhere busy(picture->mutex);
    EXPECT_FALSE(processor.drawBufferInRect({{0, 0}, {100, 100}}, context));
    EXPECT_FALSE(processor.drawCompleteBufferInRect({{0, 0}, {100, 100}}, context));
  }
  EXPECT_EQ(overlays, 0);
  // Unlocking a mutex that this thread does not own would be undefined, so a failed attempt must
  // not reach unlock().
  EXPECT_EQ(picture->unlocks, 0);
  EXPECT_EQ(pixelAt(context, 0, 99), 0u);
  EXPECT_EQ(pixelAt(context, 50, 50), 0u);
  EXPECT_TRUE(processor.drawBufferInRect({{0, 0}, {100, 100}}, context));  // free again
}

TEST_F(ImageBufferProcessor, TheCompleteDrawScalesIntoItsRectangleWithoutTheOverlay) {
  auto context = contextOfSize(60, 60);
  int overlays = 0;
  processor.setDrawOverlayCallback([&](const CGContextRef&, CGRect) { ++overlays; });
  // The target reaches up to y = 60, the context's top edge, so it fills columns 10 to 59 and rows
  // 0 to 49 from the top.
  EXPECT_TRUE(processor.drawCompleteBufferInRect({{10, 10}, {50, 50}}, context));
  EXPECT_EQ(overlays, 0);
  EXPECT_EQ(picture->unlocks, 1);
  // Half size: the context's pixel (10 + i, j) shows about the buffer's (2i, 2j).
  auto near = [](std::uint32_t got, std::size_t column, std::size_t row) {
    // Scaling may blend neighbouring pixels: buffer columns 2i and 2i + 1 average to 2i + 0.5. The
    // range of -1 to 2 leaves room for that, while red, constant over the picture, has to come out
    // exact.
    const int dg = int((got >> 8) & 0xFF) - int(row), db = int(got & 0xFF) - int(column);
    return (got >> 16) == 0x40 && dg >= -1 && dg <= 2 && db >= -1 && db <= 2;
  };
  EXPECT_PRED3(near, pixelAt(context, 10, 0), 0u, 0u);
  EXPECT_PRED3(near, pixelAt(context, 59, 49), 98u, 98u);
  EXPECT_PRED3(near, pixelAt(context, 35, 25), 50u, 50u);
  EXPECT_EQ(pixelAt(context, 9, 0), 0u);
  EXPECT_EQ(pixelAt(context, 10, 50), 0u);
}

TEST(ImageBufferProcessorWithoutProvider, HasNoSizeNoImageAndNoLock) {
  // With no provider tryLock() answers false, so both draws end as they would on a busy lock.
  ZRImageBufferProcessor processor(nullptr);
  EXPECT_EQ(processor.size(), CGSizeZero);
  EXPECT_EQ(processor.copyImage(), nullptr);
  EXPECT_FALSE(processor.tryLock());
  EXPECT_FALSE(processor.drawBufferInRect({{0, 0}, {1, 1}}, contextOfSize(1, 1)));
  EXPECT_FALSE(processor.drawCompleteBufferInRect({{0, 0}, {1, 1}}, contextOfSize(1, 1)));
}

class ImageBufferEndingAtItsLastPixel : public ::testing::TestWithParam<std::size_t> {};

// A piece that takes the bottom row and starts right of column 0 ends where the
// picture's memory ends: its image declares and reads no byte beyond.
TEST_P(ImageBufferEndingAtItsLastPixel, IsReadNoFurtherThanItsEnd) {
  auto picture = std::make_shared<LockedPicture>(64, 48, GetParam());
  ZRImageBufferProcessor processor(picture);
  CGRect actual;
  auto image = processor.copyImageInRect({{37, 0}, {27, 5}}, &actual);
  ASSERT_NE(image, nullptr);
  const auto* start = static_cast<const std::uint8_t*>(CGImageGetDataProvider(image)->data());
  // With a stride of 256 the piece starts at 43 * 256 + 37 * 4 = 11156 and covers 4 * 256 + 27 * 4
  // = 1132 bytes, ending at 12288, the picture's full size. Counting a whole stride for the last
  // row would run 148 bytes over.
  EXPECT_EQ(start + CGImageGetDataProvider(image)->size(), picture->end());
  image.reset();

  auto context = contextOfSize(64, 48);
  EXPECT_TRUE(processor.drawBufferInRect({{37, 0}, {27, 5}}, context));
  EXPECT_EQ(pixelAt(context, 63, 47), word(63, 47));
  EXPECT_TRUE(processor.drawBufferInRect({{1, 0}, {64, 48}}, context));
  // The picture is drawn at its own size, reduced, and enlarged from a fractional origin. A
  // scaling filter that looks at neighbouring pixels must not step past the last one, or the
  // barrier page faults.
  for (CGRect into : {CGRect{{0, 0}, {64, 48}}, CGRect{{0, 0}, {17, 13}}, CGRect{{-3.5, -2.5}, {200, 150}}}) {
    EXPECT_TRUE(processor.drawCompleteBufferInRect(into, context));
  }
}

// The parameter is the row length in bytes: 256 is packed, and 272 leaves 16 bytes of padding
// after each row but the last.
INSTANTIATE_TEST_SUITE_P(Strides, ImageBufferEndingAtItsLastPixel,
                         ::testing::Values(64 * 4, 64 * 4 + 16));

// Without memory for an image a piece cannot be drawn: nothing is drawn, the lock is
// given back, and the draw still answers true, as for a piece outside the picture.
TEST_F(ImageBufferProcessor, RefusedMemoryDrawsThePieceOrNothingAndGivesTheLockBack) {
  using namespace zrkeel::testing;
  auto drawnPiece = [&] {
    CGContextRef context;
    {
      AllocationsAllowed bookkeeping;  // the context is the test's own
      context = contextOfSize(20, 20);
    }
    bool answered = processor.drawBufferInRect({{0, 80}, {20, 20}}, context);
    AllocationsAllowed bookkeeping;
    return std::vector<std::uint32_t>{answered, pixelAt(context, 0, 0), pixelAt(context, 19, 19)};
  };
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(
                drawnPiece, std::equal_to<>(),
                [](const std::vector<std::uint32_t>& drawn) { return drawn[0] && drawn[1] == 0 && drawn[2] == 0; }),
            0u);
  // A refusal in the middle of a draw must not leave the lock taken, or later draws would answer
  // false.
  EXPECT_FALSE(picture->locked);
  CGRect actual;
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault([&] { return processor.copyImageInRect({{0, 0}, {5, 5}}, &actual); },
                                                        [](const CGImageRef& a, const CGImageRef& b) {
                                                          return a && b && CGImageGetWidth(a) == CGImageGetWidth(b);
                                                        },
                                                        isAbsent),
            0u);
}

}  // namespace
