/*
 * Checks the lighter and darker shades of a colour, whose brightness moves by 0.1 and is held
 * between 0 and 1. Results are read back through hsba, so most comparisons are of hue, saturation
 * and brightness. Alpha has its own test, because darkening makes a fully transparent colour
 * opaque while lightening leaves it transparent.
 */
#include "zrkeel/ColorShading.h"

#include <gtest/gtest.h>

#include "zrkeel/ColorRef.h"

namespace {

struct HSBA {
  CGFloat h, s, b, a;
};

HSBA hsba(const std::shared_ptr<NSColor>& color) {
  HSBA v{};
  color->getHue(&v.h, &v.s, &v.b, &v.a);
  return v;
}

TEST(ColorShadingTest, AbsentColourGivesAbsentShades) {
  EXPECT_EQ(ColorShading::lighterColorForColor(nullptr), nullptr);
  EXPECT_EQ(ColorShading::darkerColorForColor(nullptr), nullptr);
}

TEST(ColorShadingTest, BrightnessMovesByATenthWithinBounds) {
  struct Case {
    CGFloat brightness, lighter, darker;
  };
  // Rows near the ends show the limits: 0.95 + 0.1 stops at 1.0, and 0.05 - 0.1 stops at 0.0.
  const Case cases[] = {{0.5, 0.6, 0.4}, {0.95, 1.0, 0.85}, {0.05, 0.15, 0.0},
                        {1.0, 1.0, 0.9}, {0.0, 0.1, 0.0},   {0.1, 0.2, 0.0}};
  for (const Case& c : cases) {
    auto color = NSColor::colorWithCalibratedHue(0.3, 0.6, c.brightness, 1.0);
    HSBA lighter = hsba(ColorShading::lighterColorForColor(color));
    HSBA darker = hsba(ColorShading::darkerColorForColor(color));
    EXPECT_NEAR(lighter.b, c.lighter, 1e-12) << c.brightness;
    EXPECT_NEAR(darker.b, c.darker, 1e-12) << c.brightness;
    // Hue and saturation stay, except where black has none to keep.
    if (c.brightness > 0) {
      EXPECT_NEAR(lighter.h, 0.3, 1e-12) << c.brightness;
      EXPECT_NEAR(lighter.s, 0.6, 1e-12) << c.brightness;
    }
    if (c.darker > 0) {
      EXPECT_NEAR(darker.h, 0.3, 1e-12) << c.brightness;
      EXPECT_NEAR(darker.s, 0.6, 1e-12) << c.brightness;
    }
  }
}

TEST(ColorShadingTest, TransparentColourDarkensToOpaque) {
  auto clear = NSColor::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.0);
  EXPECT_EQ(ColorShading::lighterColorForColor(clear)->alphaComponent(), 0.0);
  EXPECT_EQ(ColorShading::darkerColorForColor(clear)->alphaComponent(), 1.0);
  auto half = NSColor::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.5);
  EXPECT_EQ(ColorShading::lighterColorForColor(half)->alphaComponent(), 0.5);
  EXPECT_EQ(ColorShading::darkerColorForColor(half)->alphaComponent(), 0.5);
}

TEST(ColorShadingTest, ShadesAreCalibratedRGBWhateverTheSpace) {
  auto adobe = ColorRef::colorWithAdobeHexBGR(0x3366CC);
  auto lighter = ColorShading::lighterColorForColor(adobe);
  EXPECT_EQ(lighter->colorSpace(), NSColorSpace::genericRGBColorSpace());
  // The largest component is 0xCC, 204 / 255 = 0.8, so a tenth more gives 0.9.
  EXPECT_NEAR(hsba(lighter).b, 0.9, 1e-12);
  // A grey colour is shaded as its grey level.
  EXPECT_NEAR(hsba(ColorShading::darkerColorForColor(NSColor::whiteColor())).b, 0.9, 1e-12);
}

TEST(ColorShadingTest, RepeatedShadingReachesTheBoundsAndStays) {
  auto dark = NSColor::colorWithCalibratedHue(0.5, 0.5, 0.55, 1.0);
  auto light = dark;
  // From 0.55 the dark side reaches 0 in six steps and the light side 1 in five. The remaining
  // steps show that a shade at its bound stays exactly there.
  for (int i = 0; i < 12; ++i) {
    dark = ColorShading::darkerColorForColor(dark);
    light = ColorShading::lighterColorForColor(light);
  }
  EXPECT_EQ(hsba(dark).b, 0.0);
  EXPECT_EQ(hsba(light).b, 1.0);
}

}  // namespace
