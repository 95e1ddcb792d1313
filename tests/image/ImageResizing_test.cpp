/*
 * Checks flipping, scaling and square cropping on images whose coloured parts show where each
 * pixel went. Sizes are in points with the origin at the lower left, and pixel counts are checked
 * separately, since an image may hold several pixels per point. Calls with a source rectangle and
 * scale give null when the pixel count cannot be made, whereas the plain size and factor calls
 * copy the image at its own size or redraw it at one pixel per point. Receivers and the caller's
 * drawing context must come through unchanged.
 */
#include "zrkeel/ImageResizing.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/appkit/NSGraphicsContext.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/FailingAllocations.h"

namespace {

using namespace ImageResizing;
using zrkeel::testing::pixelIs;
using zrkeel::testing::RGBA;
using zrkeel::testing::kClear;
using zrkeel::testing::kWhite;
using zrkeel::testing::kBlue;
using zrkeel::testing::kGreen;
using zrkeel::testing::kRed;
using zrkeel::testing::solidImage;

// Paints into whichever image has focus, so callers lock focus first. The copy operation replaces
// colour and alpha alike; source-over would blend a translucent colour with what was there.
void fill(CGRect rect, RGBA c) {
  NSColor::colorWithSRGBRed(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0)->set();
  NSRectFillUsingOperation(rect, NSCompositingOperationCopy);
}

// A picture of two columns, the left red and the right blue, each one point wide.
std::shared_ptr<NSImage> redBlue(CGFloat height) {
  auto image = solidImage({2, height}, kRed);
  image->lockFocus();
  fill({{1, 0}, {1, height}}, kBlue);
  image->unlockFocus();
  return image;
}

// Four quarters: red lower left, blue lower right, green upper left, white upper right.
std::shared_ptr<NSImage> quarters(CGSize size) {
  auto image = solidImage(size, kRed);
  image->lockFocus();
  // Halves are in points, so a 4 x 4 image has quarters of 2 x 2. The lower left quarter is simply
  // the red left over from the solid image.
  const CGFloat w = size.width / 2, h = size.height / 2;
  fill({{w, 0}, {w, h}}, kBlue);
  fill({{0, h}, {w, h}}, kGreen);
  fill({{w, h}, {w, h}}, kWhite);
  image->unlockFocus();
  return image;
}

TEST(ImageByFlipping, TwoPixelRedAndBlueImage) {
  // The picture is one point high, so a swap of top and bottom cannot be seen and only a swap of
  // left and right changes the expected colours.
  auto image = redBlue(1);
  struct Case {
    const char* what;
    std::shared_ptr<NSImage> flipped;
    RGBA left, right;
  };
  const Case cases[] = {
      {"vertically (left to right)", imageByFlippingVertically(image), kBlue, kRed},
      {"horizontally (top to bottom)", imageByFlippingHorizontally(image), kRed, kBlue},
      {"both", imageByFlippingWithHorizontally(image, true, true), kBlue, kRed},
      {"neither", imageByFlippingWithHorizontally(image, false, false), kRed, kBlue},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.flipped, nullptr) << c.what;
    EXPECT_EQ(c.flipped->size(), (CGSize{2, 1})) << c.what;
    // A tolerance of 0 asks for exact colours: a flip moves pixels and must not blend neighbours.
    EXPECT_TRUE(pixelIs(*c.flipped, {0.5, 0.5}, c.left, 0)) << c.what;
    EXPECT_TRUE(pixelIs(*c.flipped, {1.5, 0.5}, c.right, 0)) << c.what;
  }
  EXPECT_TRUE(pixelIs(*image, {0.5, 0.5}, kRed, 0));  // the receiver is unchanged
}

TEST(ImageByFlipping, QuartersShowWhichAxisEachFlipMirrors) {
  // Four different colours make every mirror distinct. Swapping left and right takes blue to the
  // lower left, swapping top and bottom takes green there, and doing both takes white.
  auto image = quarters({4, 4});
  struct Case {
    const char* what;
    std::shared_ptr<NSImage> flipped;
    RGBA lowerLeft, lowerRight, upperLeft, upperRight;
  };
  const Case cases[] = {
      {"horizontally: top and bottom swap", imageByFlippingHorizontally(image), kGreen, kWhite, kRed, kBlue},
      {"vertically: left and right swap", imageByFlippingVertically(image), kBlue, kRed, kWhite, kGreen},
      {"both: turned by 180 degrees", imageByFlippingWithHorizontally(image, true, true), kWhite, kGreen, kBlue,
       kRed},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(pixelIs(*c.flipped, {0.5, 0.5}, c.lowerLeft, 0)) << c.what;
    EXPECT_TRUE(pixelIs(*c.flipped, {3.5, 0.5}, c.lowerRight, 0)) << c.what;
    EXPECT_TRUE(pixelIs(*c.flipped, {0.5, 3.5}, c.upperLeft, 0)) << c.what;
    EXPECT_TRUE(pixelIs(*c.flipped, {3.5, 3.5}, c.upperRight, 0)) << c.what;
  }
  // A null receiver gives an empty image of zero size here, unlike the resizing calls, which
  // answer null.
  auto empty = imageByFlippingVertically(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size(), CGSizeZero);
}

TEST(ImageResizedToSizeImageRectScale, PixelCountsAreSizeTimesScaleTruncated) {
  auto image = solidImage({40, 20}, kRed);
  struct Case {
    CGSize size;
    CGFloat scale;
    std::int64_t wide, high;
  };
  // Each side is multiplied by the scale and cut, not rounded: 33 * 1.5 = 49.5 gives 49, and 10.9
  // gives 10. Only the product needs to be positive, so -10 * -2.0 gives 20 pixels.
  const Case cases[] = {
      {{100, 50}, 2.0, 200, 100},
      {{33, 33}, 1.5, 49, 49},  // 49.5 truncated
      {{10, 10}, 1.0, 10, 10},
      {{10.9, 3.2}, 1.0, 10, 3},
      {{-10, -5}, -2.0, 20, 10},  // a negative size times a negative scale
  };
  for (const Case& c : cases) {
    auto resized = imageResizedToSize(image, c.size, NSZeroRect, c.scale);
    ASSERT_NE(resized, nullptr) << c.size.width << " x " << c.size.height << " at " << c.scale;
    // The size in points stays exactly as requested, 10.9 or -10 included; truncation touches only
    // the pixel count.
    EXPECT_EQ(resized->size(), c.size);
    EXPECT_EQ(resized->pixelsWide(), c.wide) << c.size.width << " at " << c.scale;
    EXPECT_EQ(resized->pixelsHigh(), c.high) << c.size.height << " at " << c.scale;
  }
  auto doubled = imageResizedToSize(image, {100, 50}, NSZeroRect, 2.0);
  // At a scale of 2 a pixel is half a point wide, so 0.25 and 99.75 are the centres of the first
  // and last pixels. The edges must not fade into the clear surroundings.
  EXPECT_TRUE(pixelIs(*doubled, {0.25, 0.25}, kRed));
  EXPECT_TRUE(pixelIs(*doubled, {99.75, 49.75}, kRed));  // edges stay opaque
  EXPECT_TRUE(pixelIs(*doubled, {50, 25}, kRed));
}

TEST(ImageResizedToSizeImageRectScale, AbsentForPixelCountsThatCannotBeMade) {
  auto image = solidImage({10, 10}, kRed);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    CGSize size;
    CGFloat scale;
  };
  // The count has to be checked as a double before it is converted, because converting a value
  // outside the integer's range is undefined in C++. 2^63 is one more than the largest 64-bit
  // integer, and 0.5 truncates to no pixels. A side of 4e18 does fit, but the product of two such
  // sides does not.
  const Case cases[] = {
      {"half a pixel wide", {0.5, 10}, 1.0},
      {"zero scale", {10, 10}, 0.0},
      {"negative scale", {10, 10}, -1.0},
      {"infinite scale", {10, 10}, inf},
      {"not a number", {nan, 10}, 1.0},
      {"2^63 exactly", {9223372036854775808.0, 1}, 1.0},
      {"below -2^63", {-1e19, 1}, 1.0},
      {"largest double", {std::numeric_limits<double>::max(), 1}, 1.0},
      {"beyond the pixel limit", {30000, 30000}, 1.0},
      {"beyond a side", {40000, 1}, 1.0},
      {"within 64 bits, beyond memory", {4e18, 4e18}, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imageResizedToSize(image, c.size, NSZeroRect, c.scale), nullptr) << c.what;
  }
}

TEST(ImageResizedToSizeImageRectScale, TinyAndSubnormalGeometryGivesAnImageOrNone) {
  auto image = solidImage({28, 28}, kRed);
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double least = std::numeric_limits<double>::min();
  struct Case {
    const char* what;
    CGSize size;
    CGRect rect;
    CGFloat scale;
  };
  // These sizes push the stretch factors to the ends of the double range: 300 points from a source
  // of 1e-300 is a factor of 3e302, and 7 points over the smallest subnormal overflows to
  // infinity. A target of 1e-300 at a scale of 1e300 still comes to about one pixel.
  const Case cases[] = {
      {"subnormal source height", {1, 1}, {{1, 1}, {7, tiny}}, 2.0},
      {"subnormal source width", {1, 1}, {{1, 1}, {tiny, 7}}, 2.0},
      {"subnormal source origin", {4, 4}, {{tiny, -tiny}, {7, 7}}, 1.0},
      {"least normal source", {3, 3}, {{0, 0}, {least, least}}, 1.0},
      {"tiny source, large target", {300, 300}, {{27, 27}, {1e-300, 1e-300}}, 1.0},
      {"tiny target, huge scale", {1e-300, 1e-300}, NSZeroRect, 1e300},
      {"subnormal target, huge scale", {tiny, tiny}, NSZeroRect, 1e308},
      {"tiny target, tiny source", {1e-200, 1e-200}, {{0, 0}, {1e-200, 1e-200}}, 2e200},
      {"subnormal target", {tiny, 10}, NSZeroRect, 1.0},
      {"tiny source far out", {2, 2}, {{1e300, -1e300}, {1e-300, 1e-300}}, 1.0},
      {"tiny source, small scale", {1, 1}, {{0, 0}, {1e-160, 1e-160}}, 1e-160 * 1e10},
      {"huge source", {1, 1}, {{0, 0}, {1e300, 1e300}}, 1.0},
  };
  for (const Case& c : cases) {
    auto resized = imageResizedToSize(image, c.size, c.rect, c.scale);
    // Either outcome is accepted, because rounding may tip a count to zero. What matters is that
    // the call returns and that any image it gives has the requested size.
    if (resized) {
      EXPECT_EQ(resized->size(), c.size) << c.what;
    }
  }
  // A receiver whose size is subnormal (its pixels far larger than its points).
  auto shrunk = solidImage({4, 4}, kRed);
  // Only the size in points shrinks; the 4 x 4 pixels stay, so pixels per point is no longer a
  // finite number.
  shrunk->setSize({tiny, tiny});
  auto fromShrunk = imageResizedToSize(shrunk, {2, 2}, NSZeroRect, 1.0);
  if (fromShrunk) {
    EXPECT_EQ(fromShrunk->size(), (CGSize{2, 2}));
  }
}

TEST(ImageResizedToSizeImageRectScale, LargeReductionsAverageTheSource) {
  // One-pixel stripes of black and white, reduced by even factors: grey throughout.
  auto stripes = solidImage({40, 40}, kWhite);
  stripes->lockFocus();
  // Even columns turn black and odd ones stay white. A 10 x 10 target averages blocks of 4 x 4
  // with 8 pixels of each colour, so the mean is 127.5. Picking single source pixels would give
  // pure black or white instead.
  for (int x = 0; x < 40; x += 2) fill({{double(x), 0}, {1, 40}}, {0, 0, 0, 255});
  stripes->unlockFocus();
  for (CGSize size : {CGSize{10, 10}, CGSize{5, 5}, CGSize{20, 2}}) {
    auto reduced = imageResizedToSize(stripes, size, NSZeroRect, 1.0);
    ASSERT_NE(reduced, nullptr);
    for (double y = 0.5; y < size.height; y += 1) {
      for (double x = 0.5; x < size.width; x += 1) {
        EXPECT_TRUE(pixelIs(*reduced, {x, y}, {128, 128, 128, 255}, 3)) << size.width << " at " << x << ", " << y;
      }
    }
  }
  // A uniform picture stays uniform up to its edges, where the blocks are cut short.
  auto red = imageResizedToSize(solidImage({100, 70}, kRed), {30, 9}, NSZeroRect, 1.0);
  for (CGPoint p : {CGPoint{0.5, 0.5}, CGPoint{29.5, 8.5}, CGPoint{29.5, 0.5}, CGPoint{15, 4.5}}) {
    EXPECT_TRUE(pixelIs(*red, p, kRed, 0));
  }
  // Only the source rectangle is read: the right half, blue, with red beside it.
  auto halves = solidImage({64, 32}, kRed);
  halves->lockFocus();
  fill({{32, 0}, {32, 32}}, kBlue);
  halves->unlockFocus();
  // The source is reduced by 32 / 4 = 8. An average reaching left of x = 32 would mix red into the
  // first column, which is why points at x = 0.5 are read exactly.
  auto right = imageResizedToSize(halves, {4, 4}, {{32, 0}, {32, 32}}, 1.0);
  for (CGPoint p : {CGPoint{0.5, 0.5}, CGPoint{3.5, 3.5}, CGPoint{0.5, 3.5}}) {
    EXPECT_TRUE(pixelIs(*right, p, kBlue, 0));
  }
  // Translucency is averaged with the colour it weighs.
  auto translucent = imageResizedToSize(solidImage({40, 40}, {0, 0, 255, 100}), {5, 5}, NSZeroRect, 1.0);
  EXPECT_TRUE(pixelIs(*translucent, {2.5, 2.5}, {0, 0, 255, 100}, 1));
}

TEST(ImageResizedToSizeImageRectScale, StretchesTheSourceRectangleOverTheTarget) {
  auto image = quarters({4, 4});
  // The upper right quarter, white, over the whole target.
  auto corner = imageResizedToSize(image, {10, 5}, {{2, 2}, {2, 2}}, 1.0);
  ASSERT_NE(corner, nullptr);
  EXPECT_TRUE(pixelIs(*corner, {0.5, 0.5}, kWhite));
  EXPECT_TRUE(pixelIs(*corner, {9.5, 4.5}, kWhite));
  // The bottom half, stretched: red on the left, blue on the right.
  auto bottom = imageResizedToSize(image, {8, 8}, {{0, 0}, {4, 2}}, 1.0);
  // The target's upper left is still red: the bottom half fills the full height. Had the whole
  // image been used, green would show there.
  EXPECT_TRUE(pixelIs(*bottom, {1, 7}, kRed));
  EXPECT_TRUE(pixelIs(*bottom, {7, 1}, kBlue));
  // Copy replaces: a translucent source stays translucent.
  auto translucent = imageResizedToSize(solidImage({4, 4}, {0, 0, 255, 100}), {8, 8}, NSZeroRect, 1.0);
  EXPECT_TRUE(pixelIs(*translucent, {4, 4}, {0, 0, 255, 100}));
  // The receiver is not changed.
  EXPECT_EQ(image->size(), (CGSize{4, 4}));
  EXPECT_TRUE(pixelIs(*image, {3.5, 3.5}, kWhite, 0));
}

TEST(ImageResizedToSizeImageRectScale, LeavesTheCallersContextAsItWas) {
  auto outer = std::make_shared<NSImage>(CGSize{4, 4});
  outer->lockFocus();
  // The resize draws into a bitmap of its own while this image has focus. If it left its own
  // context current, the green fill below would land in the wrong image, so both images are read
  // afterwards.
  auto before = NSGraphicsContext::currentContext();
  auto resized = imageResizedToSize(solidImage({4, 4}, kRed), {8, 8}, NSZeroRect, 2.0);
  EXPECT_EQ(NSGraphicsContext::currentContext(), before);
  fill({{0, 0}, {4, 4}}, kGreen);
  outer->unlockFocus();
  EXPECT_TRUE(pixelIs(*outer, {2, 2}, kGreen));
  EXPECT_TRUE(pixelIs(*resized, {4, 4}, kRed));
}

TEST(SquaredImageResizedToMaxSidelength, CentredSquareScaledDownNeverUp) {
  // A 300 x 200 picture: red left 50, green centre 200, blue right 50.
  auto image = solidImage({300, 200}, kRed);
  image->lockFocus();
  fill({{50, 0}, {200, 200}}, kGreen);
  fill({{250, 0}, {50, 200}}, kBlue);
  image->unlockFocus();

  // The short side, 200, gives the square, and (300 - 200) / 2 = 50 its left edge. That is exactly
  // the green part, so any red or blue at the edges would mean a square off centre.
  auto small = squaredImageResizedToMaxSidelength(image, 100);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->size(), (CGSize{100, 100}));
  EXPECT_EQ(small->pixelsWide(), 100);
  // Only the centred square (50, 0, 200, 200) is in it: green up to its edges.
  EXPECT_TRUE(pixelIs(*small, {0.5, 50}, kGreen));
  EXPECT_TRUE(pixelIs(*small, {99.5, 50}, kGreen));

  // The maximum exceeds the crop's 200 points, so the square keeps that size and its pixels are
  // exact.
  auto kept = squaredImageResizedToMaxSidelength(image, 500);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->size(), (CGSize{200, 200}));
  EXPECT_TRUE(pixelIs(*kept, {0.5, 0.5}, kGreen, 0));
  EXPECT_TRUE(pixelIs(*kept, {199.5, 199.5}, kGreen, 0));

  // A picture that is already square follows a different rule: it takes the maximum as its side
  // even when that enlarges it, here from 200 to 500.
  auto square = squaredImageResizedToMaxSidelength(solidImage({200, 200}, kBlue), 500);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->size(), (CGSize{500, 500}));
  EXPECT_TRUE(pixelIs(*square, {250, 250}, kBlue));

  auto tall = squaredImageResizedToMaxSidelength(quarters({2, 4}), 2);
  ASSERT_NE(tall, nullptr);  // the square (0, 1, 2, 2): red and blue below, green and white above
  EXPECT_TRUE(pixelIs(*tall, {0.5, 0.5}, kRed, 0));
  EXPECT_TRUE(pixelIs(*tall, {1.5, 1.5}, kWhite, 0));

  // A side of 0 has no pixels, so there is no image.
  EXPECT_EQ(squaredImageResizedToMaxSidelength(image, 0), nullptr);
}

TEST(ImageResizedToMaxSidelength, LongerSideBecomesTheMaximum) {
  auto image = solidImage({400, 100}, kRed);
  struct Case {
    CGFloat max;
    CGSize size;
  };
  // One factor, the maximum over the longer side, serves both sides: 200 / 400 = 0.5 turns 400 x
  // 100 into 200 x 50, and 800 / 400 = 2 enlarges it.
  for (const Case& c : {Case{200, {200, 50}}, Case{800, {800, 200}}, Case{400, {400, 100}}}) {
    auto resized = imageResizedToMaxSidelength(image, c.max);
    ASSERT_NE(resized, nullptr) << c.max;
    EXPECT_EQ(resized->size(), c.size) << c.max;
    EXPECT_EQ(resized->pixelsWide(), static_cast<std::int64_t>(c.size.width));
  }
  auto portrait = imageResizedToMaxSidelength(solidImage({100, 400}, kRed), 200);
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(portrait->size(), (CGSize{50, 200}));
  // A receiver of size (0, 0) gives an infinite or undefined factor: absent, no crash.
  EXPECT_EQ(imageResizedToMaxSidelength(std::make_shared<NSImage>(CGSizeZero), 100), nullptr);
  // 0 / 0 is NaN, while 100 / 0 above is infinite. Multiplied by a side of 0, both give NaN, from
  // which no pixel count can be made.
  EXPECT_EQ(imageResizedToMaxSidelength(std::make_shared<NSImage>(CGSizeZero), 0), nullptr);
  EXPECT_EQ(imageResizedToMaxSidelength(nullptr, 100), nullptr);
  EXPECT_EQ(squaredImageResizedToMaxSidelength(std::make_shared<NSImage>(CGSizeZero), 100), nullptr);
}

// A receiver whose pixels are finer than its points: a redraw at its size would have
// one pixel per point, a copy keeps them.
std::shared_ptr<NSImage> finePixels() {
  // The scale of 2 puts 20 x 12 pixels behind 10 x 6 points.
  auto image = imageResizedToSize(solidImage({10, 6}, kRed), {10, 6}, NSZeroRect, 2.0);
  image->lockFocus();
  // Half a point square is exactly one pixel here, a detail that a redraw at one pixel per point
  // could not keep.
  fill({{0, 0}, {0.5, 0.5}}, kBlue);
  image->unlockFocus();
  return image;
}

TEST(ImageResizedToSize, OwnOrZeroSizeGivesACopyWithoutRedrawing) {
  auto image = finePixels();
  ASSERT_EQ(image->pixelsWide(), 20);
  // A size of zero stands for the image's own size, so both requests take the copying path.
  for (CGSize size : {CGSize{10, 6}, CGSizeZero}) {
    auto copy = imageResizedToSize(image, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, image);
    EXPECT_EQ(copy->size(), (CGSize{10, 6}));
    // Twenty pixels across ten points prove a copy, since a redraw would leave ten. The blue pixel
    // and its red neighbour below prove that nothing was blended.
    EXPECT_EQ(copy->pixelsWide(), 20);
    EXPECT_EQ(copy->pixelsHigh(), 12);
    EXPECT_TRUE(pixelIs(*copy, {0.25, 0.25}, kBlue, 0));
    EXPECT_TRUE(pixelIs(*copy, {0.75, 0.25}, kRed, 0));
  }
  // The copy is independent.
  auto copy = imageResizedToSize(image, CGSizeZero);
  // Painting the copy green must not show in the original, so the two may not share pixel storage.
  copy->lockFocus();
  fill({{0, 0}, {10, 6}}, kGreen);
  copy->unlockFocus();
  EXPECT_TRUE(pixelIs(*image, {5, 3}, kRed, 0));
}

TEST(ImageResizedToSize, OtherSizesRedrawTheWholeImageWithSourceOver) {
  auto image = quarters({4, 4});
  auto resized = imageResizedToSize(image, {8, 2});
  ASSERT_NE(resized, nullptr);
  EXPECT_EQ(resized->size(), (CGSize{8, 2}));
  // Without a scale argument a redraw has one pixel per point, so 8 points give 8 pixels.
  EXPECT_EQ(resized->pixelsWide(), 8);
  EXPECT_TRUE(pixelIs(*resized, {0.5, 0.25}, kRed, 2));
  EXPECT_TRUE(pixelIs(*resized, {7.5, 1.75}, kWhite, 2));
}

TEST(ImageResizedByScalingFactor, ScalesTheReceiversSize) {
  auto image = finePixels();
  auto half = imageResizedByScalingFactor(image, 0.5);
  EXPECT_EQ(half->size(), (CGSize{5, 3}));
  // The factor applies to points, 10 * 0.5 = 5, and the redraw has one pixel per point, so 20
  // pixels fall to 5.
  EXPECT_EQ(half->pixelsWide(), 5);
  // A factor of 1 gives the image's own size and a factor of 0 gives zero size. Both mean a copy,
  // so the finer pixels survive.
  for (CGFloat factor : {1.0, 0.0}) {
    auto copy = imageResizedByScalingFactor(image, factor);
    EXPECT_EQ(copy->size(), (CGSize{10, 6})) << factor;
    EXPECT_EQ(copy->pixelsWide(), 20) << factor;  // a copy, not a redraw
  }
  auto twice = imageResizedByScalingFactor(solidImage({3, 2}, kBlue), 2.0);
  EXPECT_EQ(twice->size(), (CGSize{6, 4}));
  EXPECT_TRUE(pixelIs(*twice, {3, 2}, kBlue));
  // An enormous factor gives an image too large for pixels, not an allocation.
  auto huge = imageResizedByScalingFactor(image, 1e12);
  // A width of 10 * 1e12 points still gives an image object, only without pixel storage. The call
  // with a scale answers null for such counts, so callers of this one must check for backing
  // rather than for null.
  ASSERT_NE(huge, nullptr);
  EXPECT_FALSE(huge->hasBacking());
}

// Without memory a copy cannot be drawn: the answer is then absent, and the thread's
// drawing state (the context saved around a bitmap draw) is left as it was.
TEST(ImageResizingTest, RefusedMemoryGivesTheImageOrAbsent) {
  using namespace zrkeel::testing;
  auto photo = solidImage({8, 4}, kRed);
  // The makers cover each public route: flip, source rectangle with scale, square crop (side 4
  // down to 3), longest side (8 down to 5), factor, and plain size. They share one photo, which
  // works because none of them changes its receiver.
  const std::function<std::shared_ptr<NSImage>()> makers[] = {
      [&] { return imageByFlippingWithHorizontally(photo, true, true); },
      [&] { return imageResizedToSize(photo, {4, 2}, {{1, 1}, {4, 2}}, 2); },
      [&] { return squaredImageResizedToMaxSidelength(photo, 3); },
      [&] { return imageResizedToMaxSidelength(photo, 5); },
      [&] { return imageResizedByScalingFactor(photo, 0.5); },
      [&] { return imageResizedToSize(photo, CGSize{3, 3}); },
  };
  for (std::size_t i = 0; i < std::size(makers); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(makers[i], sameImage, isAbsent), 0u);
  }
  // The test itself locks no focus, so a null context here shows that the draws cut short by
  // refused memory restored what they had saved.
  EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
}

}  // namespace
