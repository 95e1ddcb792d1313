#include "platform/appkit/NSGraphics.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/appkit/NSColor.h"
#include "support/ImageTesting.h"

namespace {

using zrkeel::testing::pixelIs;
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

}  // namespace
