/*
 * Checks the rectangle arithmetic of the geometry header with small hand-worked cases: union,
 * inset, intersection, rounding to whole numbers, middles and offsets. The null rectangle runs
 * through the tests as a value of its own, apart from rectangles that merely have no size. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "zrkeel/platform/geometry/CGGeometry.h"

namespace {

TEST(GeometryTest, UnionSkipsOnlyNullRectangles) {
  CGRect frame = CGRectMake(100, 100, 1000, 500);
  EXPECT_EQ(CGRectUnion(CGRectNull, frame), frame);
  EXPECT_EQ(CGRectUnion(frame, CGRectNull), frame);
  // A zero-sized rectangle at the origin still counts.
  EXPECT_EQ(CGRectUnion(CGRectZero, frame), CGRectMake(0, 0, 1100, 600));
  // The second rectangle spans x from -1280 to 0 and the first 0 to 1920, so the union is 3200
  // wide and takes the larger height, 1080.
  EXPECT_EQ(CGRectUnion(CGRectMake(0, 0, 1920, 1080), CGRectMake(-1280, 0, 1280, 1024)),
            CGRectMake(-1280, 0, 3200, 1080));
}

TEST(GeometryTest, InsetMovesEveryEdgeInwards) {
  EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 10), 0.5, 0.5), CGRectMake(0.5, 0.5, 9, 9));
  // A negative inset grows the rectangle: the width becomes 10 + 2 = 12, while the height becomes
  // 10 - 4 = 6.
  EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 10), -1, 2), CGRectMake(-1, 2, 12, 6));
  // Taking 2 from both sides of a width of 2 would leave -2, which gives the null rectangle.
  EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 2, 2), 2, 0)));
}

TEST(GeometryTest, ExactSizeComparisonAndEmptiness) {
  EXPECT_TRUE(CGSizeEqualToSize(CGSizeMake(0, 0), CGSizeZero));
  EXPECT_FALSE(CGSizeEqualToSize(CGSizeMake(0, 1e-300), CGSizeZero));
  EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
  EXPECT_TRUE(CGRectIsEmpty(CGRectMake(5, 5, 0, 3)));
  EXPECT_FALSE(CGRectIsEmpty(CGRectMake(5, 5, 1, 3)));
  EXPECT_TRUE(CGRectIsNull(CGRectIntersection(CGRectMake(0, 0, 1, 1), CGRectMake(2, 2, 1, 1))));
  // The edges go outwards, not the size: x runs from 0.5 to 2.5 and becomes 0 to 3, y from 1.2 to
  // 3.2 becomes 1 to 4.
  EXPECT_EQ(CGRectIntegral(CGRectMake(0.5, 1.2, 2.0, 2.0)), CGRectMake(0, 1, 3, 3));
}

// The rectangle functions a caller of the platform layer reaches for: middles measured
// on the standardised rectangle, comparison of the areas covered, moves that keep the
// null rectangle null.
TEST(GeometryTest, RectangleMiddlesComparisonsAndOffsets) {
  struct Case {
    const char* what;
    CGRect rect;
    CGFloat midX, midY;
    CGRect sameArea;   // equal to rect
    CGRect otherArea;  // not equal to rect
    CGRect offsetBy2And3;
  };
  // The first two rows describe one area from opposite corners: 10 + 30/2 and 40 - 30/2 both give
  // a middle of 25.
  const Case cases[] = {
      {"positive size", CGRectMake(10, 20, 30, 40), 25, 40, CGRectMake(40, 60, -30, -40),
       CGRectMake(10, 20, 30, 40 + 1e-12), CGRectMake(12, 23, 30, 40)},
      {"negative size", CGRectMake(40, 60, -30, -40), 25, 40, CGRectMake(10, 20, 30, 40),
       CGRectMake(40, 60, 30, 40), CGRectMake(42, 63, -30, -40)},
      {"zero size", CGRectMake(-5, 7, 0, 0), -5, 7, CGRectMake(-5, 7, -0.0, 0), CGRectZero,
       CGRectMake(-3, 10, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CGRectGetMidX(c.rect), c.midX) << c.what;
    EXPECT_EQ(CGRectGetMidY(c.rect), c.midY) << c.what;
    EXPECT_TRUE(CGRectEqualToRect(c.rect, c.sameArea)) << c.what;
    EXPECT_TRUE(CGRectEqualToRect(c.sameArea, c.rect)) << c.what;
    EXPECT_FALSE(CGRectEqualToRect(c.rect, c.otherArea)) << c.what;
    EXPECT_FALSE(CGRectEqualToRect(c.rect, CGRectNull)) << c.what;
    EXPECT_EQ(CGRectOffset(c.rect, 2, 3), c.offsetBy2And3) << c.what;
  }
  EXPECT_TRUE(CGRectEqualToRect(CGRectNull, CGRectNull));
  EXPECT_TRUE(CGRectIsNull(CGRectOffset(CGRectNull, 2, 3)));
}

TEST(GeometryTest, NSMakeFunctionsBuildWhatTheirCGNamesakesBuild) {
  // A static_assert needs constant expressions, so these also keep both families of functions
  // constexpr.
  static_assert(NSMakePoint(1, 2) == CGPointMake(1, 2));
  static_assert(NSMakeSize(3, 4) == CGSizeMake(3, 4));
  static_assert(NSMakeRect(1, 2, 3, 4) == CGRectMake(1, 2, 3, 4));
  EXPECT_EQ(NSMakeRect(-1.5, 2, 0, 1e300), (CGRect{{-1.5, 2}, {0, 1e300}}));
}

}  // namespace
