#include "zrkeel/platform/appkit/NSGraphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "zrkeel/platform/appkit/NSColor.h"
#include "tests/support/ImageTesting.h"

namespace {

using zrkeel::testing::pixelIs;
using zrkeel::testing::kClear;
using zrkeel::testing::kWhite;
using zrkeel::testing::RGBA;
using zrkeel::testing::solidImage;

// A 20 x 20 white image with a frame painted into it.
std::shared_ptr<NSImage> framed(CGRect rect, CGFloat width, RGBA color, NSCompositingOperation operation) {
  auto image = solidImage({20, 20}, {255, 255, 255, 255});
  image->lockFocus();
  NSColor::colorWithSRGBRed(color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0)->set();
  NSFrameRectWithWidthUsingOperation(rect, width, operation);
  image->unlockFocus();
  return image;
}

TEST(NSFrameRectWithWidthUsingOperation, PaintsJustInsideTheEdges) {
  auto image = framed({{2, 2}, {16, 16}}, 3, {255, 0, 0, 255}, NSCompositingOperationCopy);
  const CGPoint inFrame[] = {{2.5, 10}, {4.5, 10}, {17.5, 10}, {15.5, 10}, {10, 2.5}, {10, 17.5}, {2.5, 2.5}};
  for (CGPoint p : inFrame) EXPECT_TRUE(pixelIs(*image, p, {255, 0, 0, 255})) << p.x << ", " << p.y;
  const CGPoint outside[] = {{1.5, 10}, {18.5, 10}, {5.5, 10}, {14.5, 10}, {10, 10}, {10, 5.5}};
  for (CGPoint p : outside) EXPECT_TRUE(pixelIs(*image, p, {255, 255, 255, 255})) << p.x << ", " << p.y;
}

TEST(NSFrameRectWithWidthUsingOperation, CopyReplacesAndSourceOverBlends) {
  auto copied = framed({{0, 0}, {20, 20}}, 4, {0, 0, 255, 128}, NSCompositingOperationCopy);
  EXPECT_TRUE(pixelIs(*copied, {1, 1}, {0, 0, 255, 128}));
  EXPECT_TRUE(pixelIs(*copied, {10, 1}, {0, 0, 255, 128}));
  auto blended = framed({{0, 0}, {20, 20}}, 4, {0, 0, 255, 128}, NSCompositingOperationSourceOver);
  // Corners are painted once, not twice.
  EXPECT_TRUE(pixelIs(*blended, {1, 1}, {127, 127, 255, 255}));
  EXPECT_TRUE(pixelIs(*blended, {10, 1}, {127, 127, 255, 255}));
}

TEST(NSFrameRectWithWidthUsingOperation, WideFramesFillAndBadWidthsPaintNothing) {
  auto wide = framed({{5, 5}, {10, 6}}, 3, {0, 255, 0, 255}, NSCompositingOperationCopy);
  EXPECT_TRUE(pixelIs(*wide, {10, 8}, {0, 255, 0, 255}));
  EXPECT_TRUE(pixelIs(*wide, {10, 4.5}, {255, 255, 255, 255}));
  // A rectangle of negative size frames the same area.
  auto negative = framed({{18, 18}, {-16, -16}}, 3, {255, 0, 0, 255}, NSCompositingOperationCopy);
  EXPECT_TRUE(pixelIs(*negative, {2.5, 10}, {255, 0, 0, 255}));
  EXPECT_TRUE(pixelIs(*negative, {10, 10}, {255, 255, 255, 255}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (CGFloat width : {0.0, -2.0, nan, std::numeric_limits<double>::infinity()}) {
    auto none = framed({{2, 2}, {16, 16}}, width, {255, 0, 0, 255}, NSCompositingOperationCopy);
    EXPECT_TRUE(pixelIs(*none, {2.5, 10}, {255, 255, 255, 255})) << width;
  }
  auto badRect = framed({{nan, 2}, {16, 16}}, 3, {255, 0, 0, 255}, NSCompositingOperationCopy);
  EXPECT_TRUE(pixelIs(*badRect, {2.5, 10}, {255, 255, 255, 255}));
  NSFrameRectWithWidthUsingOperation({{0, 0}, {1, 1}}, 1, NSCompositingOperationCopy);  // no context
}

// An image of the size, opaque white on its left half and transparent on its right, filled
// with translucent blue through the rectangle.
std::shared_ptr<NSImage> halfWhiteFilled(CGSize size, CGRect rect, NSCompositingOperation operation) {
  auto image = std::make_shared<NSImage>(size);
  image->lockFocus();
  NSColor::whiteColor()->set();
  NSRectFillUsingOperation({{0, 0}, {size.width / 2, size.height}}, NSCompositingOperationCopy);
  NSColor::colorWithSRGBRed(0, 0, 1, 128 / 255.0)->set();
  NSRectFillUsingOperation(rect, operation);
  image->unlockFocus();
  return image;
}

// Fills that cover the whole image, given as the image's rectangle or one beyond it,
// composite as the operation says on both halves, unbounded operations included.
TEST(NSRectFillUsingOperation, WholeImageFillsFollowTheOperation) {
  constexpr RGBA blue{0, 0, 255, 128};
  struct Case {
    NSCompositingOperation operation;
    RGBA onWhite, onClear;
  } cases[] = {
      {NSCompositingOperationCopy, blue, blue},
      {NSCompositingOperationSourceOver, {127, 127, 255, 255}, blue},
      {NSCompositingOperationSourceIn, blue, kClear},
      {NSCompositingOperationDestinationOver, kWhite, blue},
      {NSCompositingOperationDestinationIn, {255, 255, 255, 128}, kClear},
      {NSCompositingOperationClear, kClear, kClear},
  };
  const CGRect covering[] = {
      {{0, 0}, {20, 10}}, {{-3, -2}, {30, 15}}, {{20, 10}, {-20, -10}}, {{-1e9, -1e9}, {2e9, 2e9}}};
  for (const auto& c : cases) {
    for (CGRect rect : covering) {
      auto image = halfWhiteFilled({20, 10}, rect, c.operation);
      for (CGPoint p : {CGPoint{0.5, 0.5}, CGPoint{9.5, 9.5}}) {
        EXPECT_TRUE(pixelIs(*image, p, c.onWhite)) << c.operation << " " << rect.origin.x << " at " << p.x;
      }
      for (CGPoint p : {CGPoint{10.5, 0.5}, CGPoint{19.5, 9.5}}) {
        EXPECT_TRUE(pixelIs(*image, p, c.onClear)) << c.operation << " " << rect.origin.x << " at " << p.x;
      }
    }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto untouched = halfWhiteFilled({20, 10}, {{nan, 0}, {20, 10}}, NSCompositingOperationCopy);
  EXPECT_TRUE(pixelIs(*untouched, {0.5, 0.5}, kWhite));
  EXPECT_TRUE(pixelIs(*untouched, {19.5, 0.5}, kClear));
}

// An image whose points end inside a pixel is drawn through its own edge: a fill beyond
// the image gives the pixels of a fill of exactly the image, for every operation.
TEST(NSRectFillUsingOperation, FillsBeyondAnImageStopAtItsEdge) {
  for (auto operation : {NSCompositingOperationCopy, NSCompositingOperationSourceOver, NSCompositingOperationSourceIn,
                         NSCompositingOperationDestinationIn, NSCompositingOperationClear}) {
    for (CGSize size : {CGSize{20, 10}, CGSize{20.5, 9.25}}) {
      auto exact = halfWhiteFilled(size, {{0, 0}, size}, operation);
      auto beyond = halfWhiteFilled(size, {{-5, -5}, {size.width + 10, size.height + 10}}, operation);
      ASSERT_EQ(exact->pixelsWide(), beyond->pixelsWide());
      ASSERT_EQ(exact->pixelsHigh(), beyond->pixelsHigh());
      // Points a little inside each pixel, so that the last, partly covered column and
      // row are read too.
      for (std::int64_t y = 0; y < exact->pixelsHigh(); ++y) {
        for (std::int64_t x = 0; x < exact->pixelsWide(); ++x) {
          const CGPoint p{x + 0.2, y + 0.2};
          EXPECT_EQ(exact->pixelAtPoint(p), beyond->pixelAtPoint(p))
              << operation << " " << size.width << " at " << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace
