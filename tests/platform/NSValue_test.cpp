/*
 * Checks that a boxed point, size or rectangle keeps its kind and contents, and how the union of
 * two rectangles treats null ones and negative origins.
 */
#include "zrkeel/platform/foundation/NSValue.h"

#include <gtest/gtest.h>

namespace {

TEST(NSValue, HoldsOneKindAndAnswersZeroForTheOthers) {
  auto rect = NSValue::valueWithRect({{-1280, 0}, {1280, 1024}});
  EXPECT_EQ(rect->kind(), NSValue::Kind::Rect);
  EXPECT_EQ(rect->rectValue(), CGRectMake(-1280, 0, 1280, 1024));
  // Asking for another kind is no error, so a zero alone does not tell what is held; kind() does.
  EXPECT_EQ(rect->pointValue(), CGPointZero);
  auto point = NSValue::valueWithPoint({3, 4});
  EXPECT_EQ(point->kind(), NSValue::Kind::Point);
  EXPECT_EQ(point->pointValue(), (CGPoint{3, 4}));
  EXPECT_EQ(point->rectValue(), CGRectZero);
  auto size = NSValue::valueWithSize({5, 6});
  EXPECT_EQ(size->sizeValue(), (CGSize{5, 6}));
  EXPECT_EQ(*NSValue::valueWithRect({{1, 2}, {3, 4}}), *NSValue::valueWithRect({{1, 2}, {3, 4}}));
  // The contents are all zero on both sides, so only the kind can make them differ.
  EXPECT_FALSE(*NSValue::valueWithPoint({0, 0}) == *NSValue::valueWithSize({0, 0}));
}

TEST(CGRectUnion, SkipsOnlyNullRectangles) {
  // A rectangle of zero size still counts: the union keeps its point.
  EXPECT_EQ(CGRectUnion(CGRectZero, CGRectMake(100, 100, 1000, 500)), CGRectMake(0, 0, 1100, 600));
  EXPECT_EQ(CGRectUnion(CGRectNull, CGRectMake(100, 100, 1000, 500)), CGRectMake(100, 100, 1000, 500));
  EXPECT_EQ(CGRectUnion(CGRectMake(100, 100, 1000, 500), CGRectNull), CGRectMake(100, 100, 1000, 500));
  // From x = -1280 to 1920 is 3200 wide; the taller one gives 1080.
  EXPECT_EQ(CGRectUnion(CGRectMake(0, 0, 1920, 1080), CGRectMake(-1280, 0, 1280, 1024)),
            CGRectMake(-1280, 0, 3200, 1080));
}

}  // namespace
