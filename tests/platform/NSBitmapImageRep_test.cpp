/*
 * Checks bitmaps from creation to drawing and on to the images taken from them. A bitmap is drawn
 * into through a graphics context made for it, read back sample by sample, or turned into a
 * CGImage that an NSImage can wrap. Two coordinate systems meet here: drawing uses points with the
 * origin at the lower left, while getPixel counts pixels with row 0 at the top. Several tests also
 * check that drawing on one side of a CGImage does not show up on the other.
 */
#include "zrkeel/platform/appkit/NSBitmapImageRep.h"

#include <gtest/gtest.h>

#include <limits>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/appkit/NSGraphicsContext.h"
#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/ImageTesting.h"

namespace {

using zrkeel::testing::pixelIs;
using zrkeel::testing::solidImage;
using zrkeel::testing::TemporaryDirectory;

// The bitmap that the precise resize makes: 8-bit samples, alpha first, premultiplied.
std::shared_ptr<NSBitmapImageRep> argbBitmap(NSInteger wide, NSInteger high) {
  // The two closing zeros leave the row length and the bits per pixel to the bitmap; a width of
  // 200 then yields 800 bytes per row at 32 bits per pixel.
  return NSBitmapImageRep::initWithBitmapDataPlanes(nullptr, wide, high, 8, 4, true, false,
                                                    NSCalibratedRGBColorSpace, NSBitmapFormatAlphaFirst, 0, 0);
}

// Fills the bitmap's whole size in points through a context made for it.
void fillBitmap(const std::shared_ptr<NSBitmapImageRep>& bitmap, CGRect rect, zrkeel::testing::RGBA c) {
  // Saving and restoring the graphics state keeps the bitmap's context from remaining current
  // after the helper returns. The rect is in points and may cover just a part of the bitmap.
  NSGraphicsContext::saveGraphicsState();
  auto context = NSGraphicsContext::graphicsContextWithBitmapImageRep(bitmap);
  ASSERT_NE(context, nullptr);
  NSGraphicsContext::setCurrentContext(context);
  NSColor::colorWithSRGBRed(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0)->set();
  // Copy replaces what is there, alpha included. Source-over would blend a half-transparent colour
  // with the old pixels and upset the expected samples.
  NSRectFillUsingOperation(rect, NSCompositingOperationCopy);
  NSGraphicsContext::restoreGraphicsState();
}

std::vector<NSUInteger> samples(const NSBitmapImageRep& bitmap, NSInteger x, NSInteger y) {
  // 999 cannot occur as an 8-bit sample, so a value that getPixel left unwritten cannot pass for a
  // real one. The samples come back in the order of the bitmap's format.
  NSUInteger p[4] = {999, 999, 999, 999};
  EXPECT_TRUE(bitmap.getPixel(p, x, y)) << "no pixel at " << x << ", " << y;
  return {p[0], p[1], p[2], p[3]};
}

TEST(NSBitmapImageRep, MadeWithExactPixelCountAndTransparentPixels) {
  auto bitmap = argbBitmap(200, 100);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->pixelsWide(), 200);
  EXPECT_EQ(bitmap->pixelsHigh(), 100);
  EXPECT_EQ(bitmap->bitsPerSample(), 8);
  EXPECT_EQ(bitmap->samplesPerPixel(), 4);
  EXPECT_EQ(bitmap->bitsPerPixel(), 32);
  EXPECT_EQ(bitmap->bytesPerRow(), 800);
  EXPECT_EQ(bitmap->bitmapFormat(), NSBitmapFormatAlphaFirst);
  EXPECT_EQ(bitmap->colorSpaceName(), NSCalibratedRGBColorSpace);
  EXPECT_EQ(bitmap->size(), (CGSize{200, 100}));
  EXPECT_EQ(samples(*bitmap, 0, 0), (std::vector<NSUInteger>{0, 0, 0, 0}));
  EXPECT_EQ(samples(*bitmap, 199, 99), (std::vector<NSUInteger>{0, 0, 0, 0}));
  NSUInteger p[4];
  // Columns run from 0 to 199, so 200 is the first one outside; a negative row is refused in the
  // same way.
  EXPECT_FALSE(bitmap->getPixel(p, 200, 0));
  EXPECT_FALSE(bitmap->getPixel(p, 0, -1));
}

TEST(NSBitmapImageRep, RefusesWhatItCannotHoldAndSizesBeyondThePixelLimit) {
  struct Case {
    const char* what;
    NSInteger wide, high, bitsPerSample, samplesPerPixel;
    bool hasAlpha, isPlanar;
    const char* space;
    NSUInteger format;
    NSInteger bytesPerRow, bitsPerPixel;
  };
  constexpr NSInteger kMax = std::numeric_limits<NSInteger>::max();
  // Most rows spoil one argument of an otherwise valid call. Ten pixels of 4 bytes need 40 bytes,
  // so a row length of 39 is one too short. The cases near kMax would overflow if sizes were
  // multiplied without a check first: kMax - 3 bytes times 10 rows no longer fits an NSInteger.
  const Case cases[] = {
      {"zero width", 0, 10, 8, 4, true, false, NSCalibratedRGBColorSpace, 1, 0, 0},
      {"negative height", 10, -1, 8, 4, true, false, NSCalibratedRGBColorSpace, 1, 0, 0},
      {"largest count", kMax, kMax, 8, 4, true, false, NSCalibratedRGBColorSpace, 1, 0, 0},
      {"beyond a side", NSImage::kMaximumPixelsPerSide + 1, 1, 8, 4, true, false, NSCalibratedRGBColorSpace, 1, 0, 0},
      {"beyond the count", 20000, 20000, 8, 4, true, false, NSCalibratedRGBColorSpace, 1, 0, 0},
      {"16-bit samples", 10, 10, 16, 4, true, false, NSCalibratedRGBColorSpace, 1, 0, 0},
      {"three samples", 10, 10, 8, 3, false, false, NSCalibratedRGBColorSpace, 1, 0, 0},
      {"planar", 10, 10, 8, 4, true, true, NSCalibratedRGBColorSpace, 1, 0, 0},
      {"grey space", 10, 10, 8, 4, true, false, "NSCalibratedWhiteColorSpace", 1, 0, 0},
      {"float samples", 10, 10, 8, 4, true, false, NSCalibratedRGBColorSpace, 1 | 4, 0, 0},
      {"short rows", 10, 10, 8, 4, true, false, NSCalibratedRGBColorSpace, 1, 39, 0},
      {"rows beyond the limit", 10, 10, 8, 4, true, false, NSCalibratedRGBColorSpace, 1, kMax - 3, 0},
      {"24 bits per pixel", 10, 10, 8, 4, true, false, NSCalibratedRGBColorSpace, 1, 0, 24},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NSBitmapImageRep::initWithBitmapDataPlanes(nullptr, c.wide, c.high, c.bitsPerSample,
                                                         c.samplesPerPixel, c.hasAlpha, c.isPlanar, c.space,
                                                         static_cast<NSBitmapFormat>(c.format), c.bytesPerRow,
                                                         c.bitsPerPixel),
              nullptr)
        << c.what;
  }
  // The side limit is inclusive: this width is accepted, while one pixel more is refused in the
  // table above.
  EXPECT_NE(argbBitmap(NSImage::kMaximumPixelsPerSide, 1), nullptr);
}

TEST(NSBitmapImageRep, SamplesFollowTheFormatsOrderAndPremultiplication) {
  struct Case {
    NSUInteger format;
    std::vector<NSUInteger> expected;
  };
  // sRGB (255, 0, 0) at alpha 128: premultiplied red is 128.
  const Case cases[] = {
      {NSBitmapFormatAlphaFirst, {128, 128, 0, 0}},
      {0, {128, 0, 0, 128}},
      {NSBitmapFormatAlphaFirst | NSBitmapFormatAlphaNonpremultiplied, {128, 255, 0, 0}},
      {NSBitmapFormatAlphaNonpremultiplied, {255, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    // Two pixels need 8 bytes, so the row length of 16 leaves padding. The pixel read below lies
    // in the second row and would come out wrong if that padding were ignored.
    auto bitmap = NSBitmapImageRep::initWithBitmapDataPlanes(nullptr, 2, 2, 8, 4, true, false, NSDeviceRGBColorSpace,
                                                             static_cast<NSBitmapFormat>(c.format), 16, 32);
    ASSERT_NE(bitmap, nullptr);
    fillBitmap(bitmap, {{0, 0}, {2, 2}}, {255, 0, 0, 128});
    EXPECT_EQ(samples(*bitmap, 1, 1), c.expected) << "format " << c.format;
  }
}

TEST(NSBitmapImageRep, ContextSpansAllPixelsOfTheSizeInPoints) {
  auto bitmap = argbBitmap(200, 100);
  // Only the size in points changes; the 200 x 100 pixels stay, which makes two pixels to the
  // point.
  bitmap->setSize({100, 50});
  // The lower-left quarter in points is the lower-left quarter of the pixels.
  fillBitmap(bitmap, {{0, 0}, {50, 25}}, {0, 0, 255, 255});
  // The fill of 50 x 25 points covers columns 0 to 99 and the bottom 50 rows, which getPixel
  // numbers 50 to 99. The first two checks sit at opposite corners of that area, the next two one
  // pixel outside it.
  EXPECT_EQ(samples(*bitmap, 0, 99), (std::vector<NSUInteger>{255, 0, 0, 255}));
  EXPECT_EQ(samples(*bitmap, 99, 50), (std::vector<NSUInteger>{255, 0, 0, 255}));
  EXPECT_EQ(samples(*bitmap, 100, 99), (std::vector<NSUInteger>{0, 0, 0, 0}));
  EXPECT_EQ(samples(*bitmap, 0, 49), (std::vector<NSUInteger>{0, 0, 0, 0}));
  // Drawing is clipped to the bitmap.
  fillBitmap(bitmap, {{-10, -10}, {500, 500}}, {0, 255, 0, 255});
  // The top right pixel is reached even though the rectangle starts outside the bitmap and ends
  // far beyond it.
  EXPECT_EQ(samples(*bitmap, 199, 0), (std::vector<NSUInteger>{255, 0, 255, 0}));
}

TEST(NSBitmapImageRep, NoContextForAnAbsentBitmapOrASizeThatCannotBeDrawn) {
  EXPECT_EQ(NSGraphicsContext::graphicsContextWithBitmapImageRep(nullptr), nullptr);
  const CGSize sizes[] = {{0, 10}, {10, -1}, {std::numeric_limits<double>::infinity(), 10},
                          {10, std::numeric_limits<double>::quiet_NaN()}};
  for (CGSize size : sizes) {
    auto bitmap = argbBitmap(10, 10);
    // The refusal is expected when the context is made. The 10 x 10 pixels themselves are valid;
    // it is the size in points that gives no usable scale.
    bitmap->setSize(size);
    EXPECT_EQ(NSGraphicsContext::graphicsContextWithBitmapImageRep(bitmap), nullptr)
        << size.width << " x " << size.height;
  }
}

TEST(NSBitmapImageRep, CGImageKeepsThePixelsOfItsMoment) {
  auto bitmap = argbBitmap(4, 4);
  fillBitmap(bitmap, {{0, 0}, {4, 4}}, {255, 0, 0, 255});
  auto before = bitmap->CGImage();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(CGImageGetWidth(before), 4u);
  EXPECT_EQ(CGImageGetHeight(before), 4u);
  EXPECT_EQ(CGImageGetBitsPerComponent(before), 8u);
  EXPECT_EQ(CGImageGetBitsPerPixel(before), 32u);
  EXPECT_EQ(CGImageGetAlphaInfo(before), kCGImageAlphaPremultipliedFirst);
  // The getter takes a null image and answers zero.
  EXPECT_EQ(CGImageGetWidth(nullptr), 0u);

  fillBitmap(bitmap, {{0, 0}, {4, 4}}, {0, 0, 255, 255});
  auto after = bitmap->CGImage();
  // Both images come from the same bitmap, so red here and blue below show that the second fill
  // did not reach the earlier CGImage.
  EXPECT_TRUE(pixelIs(*NSImage::initWithCGImage(before, {4, 4}), {1, 1}, {255, 0, 0, 255}));
  EXPECT_TRUE(pixelIs(*NSImage::initWithCGImage(after, {4, 4}), {1, 1}, {0, 0, 255, 255}));

  // Taken while a context still draws into the bitmap: later drawing stays out of it too.
  NSGraphicsContext::saveGraphicsState();
  auto context = NSGraphicsContext::graphicsContextWithBitmapImageRep(bitmap);
  NSGraphicsContext::setCurrentContext(context);
  // The order matters: the context exists before this image is taken, and the green fill comes
  // after it. The image must therefore keep blue while the bitmap itself turns green.
  auto during = bitmap->CGImage();
  NSColor::colorWithSRGBRed(0, 1, 0, 1)->set();
  NSRectFillUsingOperation({{0, 0}, {4, 4}}, NSCompositingOperationCopy);
  NSGraphicsContext::restoreGraphicsState();
  EXPECT_TRUE(pixelIs(*NSImage::initWithCGImage(during, {4, 4}), {1, 1}, {0, 0, 255, 255}));
  EXPECT_EQ(samples(*bitmap, 1, 1), (std::vector<NSUInteger>{255, 0, 255, 0}));
}

TEST(NSBitmapImageRep, DrawingAfterACGImageKeepsTheRowLength) {
  // Three pixels need 12 bytes, so the requested 64 differ clearly from a tightly packed row.
  // Bitmap, CGImage and later drawing must agree on that length, or the second row would be read
  // from the wrong place.
  auto bitmap = NSBitmapImageRep::initWithBitmapDataPlanes(nullptr, 3, 2, 8, 4, true, false, NSCalibratedRGBColorSpace,
                                                           NSBitmapFormatAlphaFirst, 64, 0);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->bytesPerRow(), 64);
  fillBitmap(bitmap, {{0, 0}, {3, 2}}, {255, 0, 0, 255});
  auto pixels = bitmap->CGImage();
  EXPECT_EQ(CGImageGetBytesPerRow(pixels), 64u);
  // Only the last column is repainted. Red in column 0 afterwards shows that drawing after
  // CGImage() continues from the old pixels instead of starting on an empty bitmap.
  fillBitmap(bitmap, {{2, 0}, {1, 2}}, {0, 0, 255, 255});
  EXPECT_EQ(bitmap->bytesPerRow(), 64);
  EXPECT_EQ(samples(*bitmap, 0, 0), (std::vector<NSUInteger>{255, 255, 0, 0}));  // the earlier pixels stay
  EXPECT_EQ(samples(*bitmap, 2, 1), (std::vector<NSUInteger>{255, 0, 0, 255}));
}

TEST(NSImageWithCGImage, DrawingIntoTheImageLeavesTheCGImageAlone) {
  auto bitmap = argbBitmap(2, 2);
  fillBitmap(bitmap, {{0, 0}, {2, 2}}, {255, 0, 0, 255});
  auto pixels = bitmap->CGImage();
  auto first = NSImage::initWithCGImage(pixels, CGSizeZero);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), (CGSize{2, 2}));  // zero size: the pixel count
  // Focusing an image made from a CGImage must not write through to the pixels it came from. The
  // same CGImage is wrapped again below and has to be red still.
  first->lockFocus();
  NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
  NSRectFillUsingOperation({{0, 0}, {2, 2}}, NSCompositingOperationCopy);
  first->unlockFocus();
  EXPECT_TRUE(pixelIs(*first, {1, 1}, {0, 0, 255, 255}));
  EXPECT_TRUE(pixelIs(*NSImage::initWithCGImage(pixels, {2, 2}), {1, 1}, {255, 0, 0, 255}));
  EXPECT_EQ(NSImage::initWithCGImage(nullptr, {2, 2}), nullptr);
}

// The 100 x 50 image over a 200 x 100 bitmap keeps its pixels wherever it goes.
class ImageOverDoubleBitmap : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. A failed ASSERT here makes GoogleTest skip the test
  // body, so the bodies can use image without a null check.
  void SetUp() override {
    auto bitmap = argbBitmap(200, 100);
    bitmap->setSize({100, 50});
    fillBitmap(bitmap, {{0, 0}, {100, 50}}, {255, 0, 0, 255});
    // One pixel of the bitmap, half a point: only a bitmap of 2 pixels to the point holds it.
    fillBitmap(bitmap, {{0, 0}, {0.5, 0.5}}, {0, 0, 255, 255});
    image = NSImage::initWithCGImage(bitmap->CGImage(), {100, 50});
    ASSERT_NE(image, nullptr);
  }
  static void expectFinePixels(const NSImage& i) {
    EXPECT_EQ(i.size(), (CGSize{100, 50}));
    EXPECT_EQ(i.pixelsWide(), 200);
    EXPECT_EQ(i.pixelsHigh(), 100);
    // With two pixels to the point, the first pixel spans 0 to 0.5 and its centre is 0.25; 0.75 is
    // the centre of the next. The lone blue pixel needs red neighbours to the right and above,
    // which an image reduced to one pixel per point could not show.
    EXPECT_TRUE(pixelIs(i, {0.25, 0.25}, {0, 0, 255, 255}));
    EXPECT_TRUE(pixelIs(i, {0.75, 0.25}, {255, 0, 0, 255}));
    EXPECT_TRUE(pixelIs(i, {0.25, 0.75}, {255, 0, 0, 255}));
  }
  std::shared_ptr<NSImage> image;
};

TEST_F(ImageOverDoubleBitmap, KeepsItsPixels) { expectFinePixels(*image); }

TEST_F(ImageOverDoubleBitmap, KeepsThemWhenCopied) { expectFinePixels(*image->copy()); }

TEST_F(ImageOverDoubleBitmap, KeepsThemWhenDrawnInto) {
  image->lockFocus();
  NSColor::colorWithSRGBRed(0, 1, 0, 1)->set();
  // The rectangle covers exactly the top right pixel, column 199 of 200. Its left neighbour, with
  // its centre at 99.25, must stay red, and the blue pixel in the opposite corner must survive the
  // drawing.
  NSRectFillUsingOperation({{99.5, 49.5}, {0.5, 0.5}}, NSCompositingOperationCopy);
  image->unlockFocus();
  expectFinePixels(*image);
  EXPECT_TRUE(pixelIs(*image, {99.75, 49.75}, {0, 255, 0, 255}));
  EXPECT_TRUE(pixelIs(*image, {99.25, 49.75}, {255, 0, 0, 255}));
}

TEST_F(ImageOverDoubleBitmap, KeepsThemWhenWrittenToPNG) {
  TemporaryDirectory folder;
  ASSERT_TRUE(image->writeToPNGFile(folder.file("double.png")));
  auto read = NSImage::initWithContentsOfFile(folder.file("double.png"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->size(), (CGSize{200, 100}));  // a PNG's size is its pixel count
  // The image read back has one pixel to the point, so the pixel centres formerly at 0.25 and 0.75
  // now lie at 0.5 and 1.5.
  EXPECT_TRUE(pixelIs(*read, {0.5, 0.5}, {0, 0, 255, 255}));
  EXPECT_TRUE(pixelIs(*read, {1.5, 0.5}, {255, 0, 0, 255}));
}

TEST_F(ImageOverDoubleBitmap, DrawsItsPixelsOneToOneIntoAnotherSuchBitmap) {
  auto target = argbBitmap(200, 100);
  // Source and target both have 200 x 100 pixels over 100 x 50 points, so no pixel needs to be
  // scaled.
  target->setSize({100, 50});
  NSGraphicsContext::saveGraphicsState();
  NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithBitmapImageRep(target));
  // The zero source rectangle stands for the whole image.
  image->drawInRect({{0, 0}, {100, 50}}, NSZeroRect, NSCompositingOperationCopy, 1.0, true, nullptr);
  NSGraphicsContext::restoreGraphicsState();
  // Row 99 is the bottom one, where the blue pixel lies. Pure red to its right and above it rules
  // out smoothing across pixel edges, which would leave mixed colours.
  EXPECT_EQ(samples(*target, 0, 99), (std::vector<NSUInteger>{255, 0, 0, 255}));
  EXPECT_EQ(samples(*target, 1, 99), (std::vector<NSUInteger>{255, 255, 0, 0}));
  EXPECT_EQ(samples(*target, 0, 98), (std::vector<NSUInteger>{255, 255, 0, 0}));
}

}  // namespace
