/*
 * Draws into bitmap contexts and a focused image and checks the pixels that come out. Helpers make
 * a context that owns its memory, wrap a list of colour words as an image, and read one pixel back
 * by column and row. Rectangles are given with the origin at the bottom left while the read-back
 * counts rows from the top, so a test on a context of height h finds the row starting at y in row
 * h - 1 - y. Creation is covered by a table of parameters, and the remaining tests cover placing,
 * scaling, blending, saved state and draws that must leave no mark.
 */
#include "zrkeel/platform/coregraphics/CGContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zrkeel/platform/appkit/NSGraphicsContext.h"
#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/ImageTesting.h"

namespace {

using zrkeel::testing::kBlue;
using zrkeel::testing::kGreen;
using zrkeel::testing::kRed;
using zrkeel::testing::pixelIs;

// With little-endian words and the skipped byte first, a pixel read as one 32-bit word is
// 0xXXRRGGBB, which is the layout the readers and the expected colours below rely on.
constexpr CGBitmapInfo kXRGB = kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst;
constexpr CGBitmapInfo kPremultipliedARGB = kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst;

CGColorSpaceRef rgb() { return CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB); }

// Passing no memory and a row length of 0 lets the context own its pixels and choose the stride,
// so the tests must ask for the stride and not assume it.
CGContextRef bitmapContext(std::size_t wide, std::size_t high, CGBitmapInfo info = kXRGB) {
  return CGBitmapContextCreate(nullptr, wide, high, 8, 0, rgb(), info);
}

// The pixel in column x, row y (from the top), without the skipped byte.
std::uint32_t rgbAt(const CGContextRef& context, std::size_t x, std::size_t y) {
  // The bytes are copied into a word, which avoids reading them through a pointer of another type.
  // The comparison with 0xRRGGBB holds on a little-endian host.
  std::uint32_t word = 0;
  const auto* data = static_cast<const std::uint8_t*>(CGBitmapContextGetData(context));
  std::memcpy(&word, data + y * CGBitmapContextGetBytesPerRow(context) + x * 4, 4);
  // The top byte carries no colour in the skip-first format, so it is masked off and no test
  // depends on its value.
  return word & 0xFFFFFF;
}

// An image over words 0x00RRGGBB given top row first; keeps them alive with itself.
CGImageRef imageOfWords(std::size_t wide, std::size_t high, std::vector<std::uint32_t> words) {
  // The image reads through the provider's pointer, so the words move to the heap, where they keep
  // one address after this function returns. The provider's release callback is their only owner
  // and deletes them.
  auto* owned = new std::vector<std::uint32_t>(std::move(words));
  auto provider = CGDataProviderCreateWithData(owned, owned->data(), owned->size() * 4,
                                               [](void* info, const void*, std::size_t) {
                                                 delete static_cast<std::vector<std::uint32_t>*>(info);
                                               });
  return CGImageCreate(wide, high, 8, 32, wide * 4, rgb(), kXRGB, provider, nullptr, true, kCGRenderingIntentDefault);
}

// The defaults describe a context that can be made, and a case overrides just the fields it is
// about. Leaving expectedStride at 0 therefore means that creation must answer null.
struct BitmapCase {
  const char* what;
  bool ownData = false;
  std::size_t width = 4, height = 4, bitsPerComponent = 8, bytesPerRow = 0;
  CGBitmapInfo info = kXRGB;
  const char* space = kCGColorSpaceGenericRGB;
  std::size_t expectedStride = 0;  // 0: not made
  friend void PrintTo(const BitmapCase& c, std::ostream* out) { *out << c.what; }
};

class CGBitmapContextCreateCase : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(CGBitmapContextCreateCase, HoldsOnlyThirtyTwoBitRGB) {
  const BitmapCase& c = GetParam();
  // Aligned for 32-bit pixels and larger than any case here needs: the caller's memory is used for
  // 4 rows of 16 bytes, 64 in all. Being static, it is shared by the cases.
  alignas(4) static std::uint8_t memory[1024];
  auto context = CGBitmapContextCreate(c.ownData ? memory : nullptr, c.width, c.height, c.bitsPerComponent,
                                       c.bytesPerRow, c.space ? CGColorSpaceCreateWithName(c.space) : nullptr, c.info);
  if (c.expectedStride == 0) {
    EXPECT_EQ(context, nullptr) << c.what;
    return;
  }
  ASSERT_NE(context, nullptr) << c.what;
  EXPECT_EQ(CGBitmapContextGetWidth(context), c.width);
  EXPECT_EQ(CGBitmapContextGetHeight(context), c.height);
  EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), c.expectedStride);
  EXPECT_EQ(CGBitmapContextGetBitmapInfo(context), c.info);
  if (c.ownData) {
    // The same pointer must come back, which shows that the context draws into the caller's memory
    // and not into a copy.
    EXPECT_EQ(CGBitmapContextGetData(context), memory);
  }
}

// A row of 4 pixels takes 16 bytes. So 24 is accepted as padding, 12 is too short, and 18 is long
// enough but would put the next row off a pixel boundary. Caller's memory needs an explicit row
// length, while a context with its own pixels can work it out.
INSTANTIATE_TEST_SUITE_P(
    Parameters, CGBitmapContextCreateCase,
    ::testing::Values(BitmapCase{.what = "own pixels, row worked out", .expectedStride = 16},
                      BitmapCase{.what = "own pixels, padded rows", .bytesPerRow = 24, .expectedStride = 24},
                      BitmapCase{.what = "caller's memory", .ownData = true, .bytesPerRow = 16, .expectedStride = 16},
                      BitmapCase{.what = "premultiplied alpha", .info = kPremultipliedARGB, .expectedStride = 16},
                      BitmapCase{.what = "caller's memory without a row length", .ownData = true},
                      BitmapCase{.what = "short rows", .bytesPerRow = 12},
                      BitmapCase{.what = "rows not a multiple of 4", .bytesPerRow = 18},
                      BitmapCase{.what = "16 bits per component", .bitsPerComponent = 16},
                      BitmapCase{.what = "big-endian", .info = kCGBitmapByteOrder32Big | kCGImageAlphaNoneSkipFirst},
                      BitmapCase{.what = "grey", .space = kCGColorSpaceGenericGray},
                      BitmapCase{.what = "no colour space", .space = nullptr},
                      BitmapCase{.what = "no width", .width = 0}));

TEST(CGBitmapContext, StartsZeroedAndAnswersNothingWhenAbsent) {
  auto context = bitmapContext(3, 2);
  ASSERT_NE(context, nullptr);
  // The first and the last pixel of the 3 by 2 context stand for the whole.
  EXPECT_EQ(rgbAt(context, 0, 0), 0u);
  EXPECT_EQ(rgbAt(context, 2, 1), 0u);
  EXPECT_EQ(CGBitmapContextGetData(nullptr), nullptr);
  EXPECT_EQ(CGBitmapContextGetWidth(nullptr), 0u);
}

TEST(CGContextDrawImage, PutsTheTopRowAtTheTopOfTheRectangle) {
  // Red above blue, in a picture of two rows.
  auto image = imageOfWords(2, 2, {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF});
  auto context = bitmapContext(4, 4);
  CGContextDrawImage(context, {{1, 0}, {2, 2}}, image);
  // The rectangle covers the bottom two rows (2 and 3 from the top) of columns 1 and 2.
  EXPECT_EQ(rgbAt(context, 1, 2), 0xFF0000u);
  // Row 3 from the top is y 0 to 1, the lower half of the rectangle, so it shows the image's
  // second row. The three zeros after it lie just left of, right of and above the rectangle.
  EXPECT_EQ(rgbAt(context, 2, 3), 0x0000FFu);
  EXPECT_EQ(rgbAt(context, 0, 3), 0u);
  EXPECT_EQ(rgbAt(context, 3, 2), 0u);
  EXPECT_EQ(rgbAt(context, 1, 1), 0u);
}

TEST(CGContextDrawImage, ScalesTheImageIntoTheRectangle) {
  auto image = imageOfWords(2, 1, {0xFF0000, 0x00FF00});
  auto context = bitmapContext(8, 4);
  // Each source pixel becomes 4 columns wide, with its centre at x = 2 or x = 6. Columns 1 and 6
  // have their centres at 1.5 and 6.5, outside that span, so smoothing between the two colours
  // does not reach them. The columns between are left unchecked.
  CGContextDrawImage(context, {{0, 0}, {8, 4}}, image);
  EXPECT_EQ(rgbAt(context, 0, 0), 0xFF0000u);  // edges keep their colour
  EXPECT_EQ(rgbAt(context, 7, 3), 0x00FF00u);
  EXPECT_EQ(rgbAt(context, 1, 2), 0xFF0000u);
  EXPECT_EQ(rgbAt(context, 6, 1), 0x00FF00u);
}

TEST(CGContextDrawImage, BlendsAnImageWithAlphaSourceOver) {
  // Premultiplied: opaque red, and half-transparent green.
  std::vector<std::uint32_t> words{0xFFFF0000, 0x80008000};
  // No release callback is given, so the vector on the stack must outlive the image. It does,
  // being declared before the provider and the image.
  auto provider = CGDataProviderCreateWithData(nullptr, words.data(), words.size() * 4, nullptr);
  auto image = CGImageCreate(2, 1, 8, 32, 8, rgb(), kPremultipliedARGB, provider, nullptr, true,
                             kCGRenderingIntentDefault);
  ASSERT_NE(image, nullptr);
  auto context = bitmapContext(2, 1);
  CGContextSetRGBFillColor(context, 0, 0, 1, 1);
  CGContextFillRect(context, {{0, 0}, {2, 1}});
  CGContextDrawImage(context, {{0, 0}, {2, 1}}, image);
  EXPECT_EQ(rgbAt(context, 0, 0), 0xFF0000u);
  // Source over keeps 1 - 128/255 of the blue beneath: 255 - 128 = 127. The green is already
  // multiplied by its alpha and is added as 128. A tolerance of 1 allows for rounding.
  const std::uint32_t blend = rgbAt(context, 1, 0);
  EXPECT_EQ(blend >> 16, 0u);
  EXPECT_NEAR(double((blend >> 8) & 0xFF), 128, 1);
  EXPECT_NEAR(double(blend & 0xFF), 127, 1);
}

TEST(CGContextDrawImage, SkipsEmptyAndEndlessRectanglesAndAbsentImages) {
  auto image = imageOfWords(1, 1, {0xFF0000});
  auto context = bitmapContext(2, 2);
  // Zero width, the null rectangle, the infinite one and a width that is not a number all go to
  // one context, so a single look at its pixels afterwards covers them together.
  for (CGRect rect : {CGRect{{0, 0}, {0, 2}}, CGRectNull, CGRectInfinite, CGRect{{0, 0}, {std::nan(""), 2}}}) {
    CGContextDrawImage(context, rect, image);
  }
  CGContextDrawImage(context, {{0, 0}, {2, 2}}, nullptr);
  CGContextDrawImage(nullptr, {{0, 0}, {2, 2}}, image);
  EXPECT_EQ(rgbAt(context, 0, 0), 0u);
  EXPECT_EQ(rgbAt(context, 1, 1), 0u);
}

TEST(CGContext, FillsAndStrokesWithColoursThatSaveAndRestore) {
  auto context = bitmapContext(10, 10);
  CGContextSetRGBFillColor(context, 1, 0, 0, 1);
  CGContextSaveGState(context);
  CGContextSetRGBFillColor(context, 0, 0, 1, 1);
  CGContextFillRect(context, {{0, 0}, {5, 5}});
  CGContextRestoreGState(context);
  // The fill colour is red again here because the restore undid the blue set after the save. This
  // square spans y 5 to 10, which is rows 0 to 4 from the top.
  CGContextFillRect(context, {{5, 5}, {5, 5}});
  CGContextRestoreGState(context);  // one too many: nothing
  CGContextSetRGBStrokeColor(context, 0, 1, 0, 1);
  // A width of 2 lies half on each side of the edge, so the outline reaches from (1, 5) to (5, 9).
  // Column 1, row 2 from the top is y 7 to 8 and falls inside it. Landing at all also shows that
  // the surplus restore left the context usable.
  CGContextStrokeRectWithWidth(context, {{2, 6}, {2, 2}}, 2);
  EXPECT_EQ(rgbAt(context, 0, 9), 0x0000FFu);  // bottom left
  EXPECT_EQ(rgbAt(context, 9, 0), 0xFF0000u);  // top right
  EXPECT_EQ(rgbAt(context, 1, 2), 0x00FF00u);  // on the outline
  EXPECT_EQ(rgbAt(context, 7, 7), 0u);
}

TEST(CGContext, ADrawThatCannotBeDoneIsSkippedAlone) {
  const double tiny = 4.9e-324, far = 1e300;
  auto image = imageOfWords(1, 1, {0xFF0000});
  auto context = bitmapContext(4, 4);
  CGContextSetRGBFillColor(context, 1, 0, 0, 1);
  CGContextSetRGBStrokeColor(context, 1, 0, 0, 1);
  // A scale that no finite transform holds, and outlines far beyond what pixels show.
  CGContextDrawImage(context, {{0, 0}, {tiny, tiny}}, image);
  CGContextStrokeRectWithWidth(context, {{-far, -far}, {2 * far, 2 * far}}, 1e299);
  // This outline passes through the context: its edge at y = 3 spans 2.5 to 3.5 and would touch
  // the top row. The zero at (0, 0) thus shows that the whole stroke was skipped.
  CGContextStrokeRectWithWidth(context, {{-1e8, 2}, {2e8, 1}}, 1);
  EXPECT_EQ(rgbAt(context, 0, 0), 0u);
  // Far rectangles that cover the context draw what shows of them.
  CGContextDrawImage(context, {{-far, -far}, {2 * far, 2 * far}}, image);
  CGContextFillRect(context, {{-far, -far}, {far, 2 * far}});
  // The drawing after them still lands.
  CGContextSetRGBFillColor(context, 0, 1, 0, 1);
  CGContextFillRect(context, {{1, 1}, {2, 2}});
  EXPECT_EQ(rgbAt(context, 2, 2), 0x00FF00u);
  CGContextDrawImage(context, {{0, 0}, {1, 1}}, image);
  EXPECT_EQ(rgbAt(context, 0, 3), 0xFF0000u);
}

// The same calls on the context of a locked image, checked in points from the bottom left. The
// image is read only after unlockFocus, and a place nothing was drawn on must still be clear, not
// black.
TEST(NSGraphicsContextCGContext, DrawsIntoTheFocusedImageInItsPoints) {
  auto image = std::make_shared<NSImage>(CGSize{4, 4});
  image->lockFocus();
  auto context = NSGraphicsContext::currentContext()->CGContext();
  ASSERT_NE(context, nullptr);
  // The 1 by 2 image is stretched over 2 by 2 points, so its red top row covers y 1 to 2 and its
  // blue row y 0 to 1.
  CGContextDrawImage(context, {{0, 0}, {2, 2}}, imageOfWords(1, 2, {0xFF0000, 0x0000FF}));
  CGContextSetRGBFillColor(context, 0, 1, 0, 1);
  CGContextFillRect(context, {{3, 3}, {5, 5}});  // clipped to the image
  image->unlockFocus();
  EXPECT_TRUE(pixelIs(*image, {0.5, 1.5}, kRed));
  EXPECT_TRUE(pixelIs(*image, {1.5, 0.5}, kBlue));
  EXPECT_TRUE(pixelIs(*image, {3.5, 3.5}, kGreen));
  EXPECT_TRUE(pixelIs(*image, {2.5, 0.5}, zrkeel::testing::kClear));
}

}  // namespace
