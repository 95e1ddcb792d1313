#include <gtest/gtest.h>

#include "zrkeel/platform/geometry/CGGeometry.h"

namespace {

TEST(GeometryTest, UnionSkipsOnlyNullRectangles) {
  CGRect frame = CGRectMake(100, 100, 1000, 500);
  EXPECT_EQ(CGRectUnion(CGRectNull, frame), frame);
  EXPECT_EQ(CGRectUnion(frame, CGRectNull), frame);
  // A zero-sized rectangle at the origin still counts.
  EXPECT_EQ(CGRectUnion(CGRectZero, frame), CGRectMake(0, 0, 1100, 600));
  EXPECT_EQ(CGRectUnion(CGRectMake(0, 0, 1920, 1080), CGRectMake(-1280, 0, 1280, 1024)),
            CGRectMake(-1280, 0, 3200, 1080));
}

TEST(GeometryTest, InsetMovesEveryEdgeInwards) {
  EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 10), 0.5, 0.5), CGRectMake(0.5, 0.5, 9, 9));
  EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 10), -1, 2), CGRectMake(-1, 2, 12, 6));
  EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 2, 2), 2, 0)));
}

TEST(GeometryTest, ExactSizeComparisonAndEmptiness) {
  EXPECT_TRUE(CGSizeEqualToSize(CGSizeMake(0, 0), CGSizeZero));
  EXPECT_FALSE(CGSizeEqualToSize(CGSizeMake(0, 1e-300), CGSizeZero));
  EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
  EXPECT_TRUE(CGRectIsEmpty(CGRectMake(5, 5, 0, 3)));
  EXPECT_FALSE(CGRectIsEmpty(CGRectMake(5, 5, 1, 3)));
  EXPECT_TRUE(CGRectIsNull(CGRectIntersection(CGRectMake(0, 0, 1, 1), CGRectMake(2, 2, 1, 1))));
  EXPECT_EQ(CGRectIntegral(CGRectMake(0.5, 1.2, 2.0, 2.0)), CGRectMake(0, 1, 3, 3));
}

}  // namespace
