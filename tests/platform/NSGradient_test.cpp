/*
 * Checks that a gradient sorts its stops, blends linearly between neighbours and holds the end
 * colours outside them. Colours from other spaces are blended as calibrated RGB, and input that
 * cannot form a gradient yields null instead of an object.
 */
#include "zrkeel/platform/appkit/NSGradient.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// ASSERT_TRUE leaves just this helper when the colour is null, which keeps the reads below from
// dereferencing it.
void expectRGBA(const std::shared_ptr<NSColor>& c, double r, double g, double b, double a, const char* what) {
  ASSERT_TRUE(c) << what;
  EXPECT_NEAR(c->redComponent(), r, 1e-9) << what;
  EXPECT_NEAR(c->greenComponent(), g, 1e-9) << what;
  EXPECT_NEAR(c->blueComponent(), b, 1e-9) << what;
  EXPECT_NEAR(c->alphaComponent(), a, 1e-9) << what;
}

TEST(NSGradientTest, InterpolatesBetweenStopsAndClampsOutside) {
  auto gradient = NSGradient::initWithColors(
      {NSColor::colorWithCalibratedRed(0, 0, 1, 1), NSColor::colorWithCalibratedRed(1, 0, 0, 1),
       NSColor::colorWithCalibratedRed(0, 1, 0, 0)},
      {0.5, 0.0, 1.0});  // any order
  ASSERT_TRUE(gradient);
  EXPECT_EQ(gradient->numberOfColorStops(), 3);
  CGFloat location = -1;
  // Blue was passed first, with 0.5. Finding 0.5 at index 1 shows that the stops were reordered by
  // location.
  gradient->getColor(nullptr, &location, 1);
  EXPECT_EQ(location, 0.5);
  // At 0.75, halfway from opaque blue to transparent green, each component is averaged on its own,
  // alpha included: 0, 0.5, 0.5, 0.5. NaN takes the first stop's colour.
  struct Case {
    double location, r, g, b, a;
  } cases[] = {
      {-0.99, 1, 0, 0, 1}, {0.0, 1, 0, 0, 1},    {0.25, 0.5, 0, 0.5, 1}, {0.5, 0, 0, 1, 1},
      {0.75, 0, 0.5, 0.5, 0.5}, {1.0, 0, 1, 0, 0}, {7.0, 0, 1, 0, 0},     {std::nan(""), 1, 0, 0, 1},
  };
  for (const auto& c : cases) {
    expectRGBA(gradient->interpolatedColorAtLocation(c.location), c.r, c.g, c.b, c.a,
               std::to_string(c.location).c_str());
  }
}

TEST(NSGradientTest, ColoursOfOtherSpacesAreBlendedInCalibratedRGB) {
  auto gradient = NSGradient::initWithStartingColor(NSColor::blackColor(), NSColor::whiteColor());
  ASSERT_TRUE(gradient);
  auto mid = gradient->interpolatedColorAtLocation(0.5);
  EXPECT_EQ(mid->colorSpace(), NSColorSpace::genericRGBColorSpace());
  EXPECT_NEAR(mid->redComponent(), 0.5, 1e-6);
}

TEST(NSGradientTest, RefusesWhatIsNotAGradient) {
  auto red = NSColor::colorWithCalibratedRed(1, 0, 0, 1);
  EXPECT_FALSE(NSGradient::initWithStartingColor(red, nullptr));
  EXPECT_FALSE(NSGradient::initWithColors({red}));
  EXPECT_FALSE(NSGradient::initWithColors({red, red}, {0.0}));
  EXPECT_FALSE(NSGradient::initWithColors({red, red}, {0.0, INFINITY}));
  // Without locations the stops are spread evenly, so three of them sit at 0, 0.5 and 1.
  auto even = NSGradient::initWithColors({red, red, red});
  ASSERT_TRUE(even);
  CGFloat location = 0;
  even->getColor(nullptr, &location, 1);
  EXPECT_EQ(location, 0.5);
}

}  // namespace
