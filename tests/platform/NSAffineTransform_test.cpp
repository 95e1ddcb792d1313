/*
 * Exercises the transform first as plain arithmetic on points, then as a change to the current
 * drawing context. The drawing tests depend on order: lockFocus makes the image the target, concat
 * affects what is drawn after it, and unlockFocus ends that before pixelIs reads the result.
 */
#include "zrkeel/platform/appkit/NSAffineTransform.h"

#include <gtest/gtest.h>

#include <limits>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "tests/support/ImageTesting.h"

namespace {

using zrkeel::testing::pixelIs;

TEST(NSAffineTransform, TranslateThenScaleMapsPointsThroughTheScaleFirst) {
  struct Case {
    CGFloat tx, ty, sx, sy;
    CGPoint in, out;
  };
  // In the third case (3, 4) is scaled to (6, 12) and then moved by (10, 20) to (16, 32), although
  // the translation was called first.
  const Case cases[] = {
      {0, 0, 1, 1, {3, 4}, {3, 4}},
      {10, 20, 1, 1, {3, 4}, {13, 24}},
      {10, 20, 2, 3, {3, 4}, {16, 32}},
      {5, 0, -1, 1, {2, 7}, {3, 7}},
      {0, 5, 1, -1, {2, 1}, {2, 4}},
  };
  for (const Case& c : cases) {
    NSAffineTransform t;
    t.translateXBy(c.tx, c.ty);
    t.scaleXBy(c.sx, c.sy);
    EXPECT_EQ(t.transformPoint(c.in), c.out) << c.tx << " " << c.ty << " " << c.sx << " " << c.sy;
  }
  NSAffineTransform scaleFirst;
  scaleFirst.scaleXBy(2, 2);
  scaleFirst.translateXBy(10, 0);  // now the translation is scaled too
  // The point is moved to (11, 1) before doubling, which gives (22, 2).
  EXPECT_EQ(scaleFirst.transformPoint({1, 1}), (CGPoint{22, 2}));
  EXPECT_EQ(NSAffineTransform().transformStruct(), NSAffineTransformStruct{});
}

TEST(NSAffineTransform, ConcatMovesLaterDrawingUntilUnlockFocus) {
  auto image = std::make_shared<NSImage>(CGSize{10, 10});
  image->lockFocus();
  NSAffineTransform t;
  t.translateXBy(10, 0);
  t.scaleXBy(-1, 1);
  t.concat();
  NSColor::colorWithSRGBRed(1, 0, 0, 1)->set();
  NSRectFillUsingOperation({{0, 0}, {2, 10}}, NSCompositingOperationSourceOver);  // lands at x 8...10
  image->unlockFocus();
  EXPECT_TRUE(pixelIs(*image, {9, 5}, {255, 0, 0, 255}));
  // The untransformed place of the fill must stay empty; otherwise the rectangle was drawn
  // unmirrored.
  EXPECT_TRUE(pixelIs(*image, {1, 5}, {0, 0, 0, 0}));

  // A new focus starts without the transform.
  image->lockFocus();
  NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
  NSRectFillUsingOperation({{0, 0}, {2, 10}}, NSCompositingOperationSourceOver);
  image->unlockFocus();
  EXPECT_TRUE(pixelIs(*image, {1, 5}, {0, 0, 255, 255}));
  // Red from the first focus survives, so focusing again neither clears the image nor mirrors the
  // blue fill onto it.
  EXPECT_TRUE(pixelIs(*image, {9, 5}, {255, 0, 0, 255}));
}

TEST(NSAffineTransform, ATransformThatCannotBeInvertedChangesNothing) {
  auto image = std::make_shared<NSImage>(CGSize{4, 4});
  image->lockFocus();
  NSAffineTransform flat;
  // A zero x scale would collapse the drawing to a line, and the infinite shift below would push
  // it out of reach. The green centre pixel shows that neither took hold.
  flat.scaleXBy(0, 1);
  flat.concat();
  NSAffineTransform notFinite;
  notFinite.translateXBy(std::numeric_limits<double>::infinity(), 0);
  notFinite.concat();
  NSColor::colorWithSRGBRed(0, 1, 0, 1)->set();
  NSRectFillUsingOperation({{0, 0}, {4, 4}}, NSCompositingOperationSourceOver);
  image->unlockFocus();
  EXPECT_TRUE(pixelIs(*image, {2, 2}, {0, 255, 0, 255}));
  NSAffineTransform().concat();  // without a current context: nothing to change
}

}  // namespace
