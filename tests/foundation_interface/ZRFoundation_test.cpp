/*
 * Checks two rectangle functions against worked numbers. The first widens a rectangle to whole
 * coordinates and clips it to a maximum size laid at the origin; the second centres a size in a
 * rectangle and neither rounds nor clips.
 */
#include "foundation_interface/ZRFoundation.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ZRFoundationTest, IntegralRectIsClampedToTheMaximum) {
  struct Case {
    CGRect request;
    CGSize maximum;
    CGRect expected;
  };
  // Edges move outward before clipping: x from 0.5 to 2.7 becomes 0 to 3, and y from 1.5 to 4.6
  // becomes 1 to 5. In the third case 100 - 95 leaves a width of 5 and 100 - 90 a height of 10.
  const Case cases[] = {
      {{{0, 0}, {10, 10}}, {100, 100}, {{0, 0}, {10, 10}}},
      {{{0.5, 1.5}, {2.2, 3.1}}, {100, 100}, {{0, 1}, {3, 4}}},
      {{{95, 90}, {10, 20}}, {100, 100}, {{95, 90}, {5, 10}}},
      {{{-5, -5}, {10, 10}}, {100, 100}, {{0, 0}, {5, 5}}},
      {{{-5, -5}, {200, 200}}, {100, 50}, {{0, 0}, {100, 50}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZRCGIntegralRectWithMaxiumum(c.request, c.maximum), c.expected);
  }
}

TEST(ZRFoundationTest, IntegralRectOutsideOrInvalidIsNullOrEmpty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(CGRectIsEmpty(ZRCGIntegralRectWithMaxiumum({{200, 0}, {10, 10}}, {100, 100})));
  EXPECT_TRUE(CGRectIsEmpty(ZRCGIntegralRectWithMaxiumum({{-20, -20}, {10, 10}}, {100, 100})));
  EXPECT_TRUE(CGRectIsNull(ZRCGIntegralRectWithMaxiumum(CGRectNull, {100, 100})));
  EXPECT_TRUE(CGRectIsNull(ZRCGIntegralRectWithMaxiumum({{nan, 0}, {10, 10}}, {100, 100})));
  EXPECT_TRUE(CGRectIsEmpty(ZRCGIntegralRectWithMaxiumum({{0, 0}, {10, 10}}, {0, 0})));
}

// The origin is the rectangle's own plus half the spare room: (64 - 20) / 2 = 22. A size wider
// than the rectangle sticks out evenly: 10 + (50 - 100) / 2 = -15.
TEST(ZRFoundationTest, CenteredRectHasTheSizeCentredInTheRect) {
  EXPECT_EQ(ZRCenteredRectWithInRect({20, 10}, {{0, 0}, {64, 64}}), (CGRect{{22, 27}, {20, 10}}));
  EXPECT_EQ(ZRCenteredRectWithInRect({100, 10}, {{10, 10}, {50, 50}}), (CGRect{{-15, 30}, {100, 10}}));
  EXPECT_EQ(ZRCenteredRectWithInRect({0, 0}, {{0, 0}, {3, 5}}), (CGRect{{1.5, 2.5}, {0, 0}}));
}

}  // namespace
