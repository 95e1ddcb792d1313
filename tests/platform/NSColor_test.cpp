/*
 * Checks how colour objects hold their components, convert between colour spaces and reach pixels.
 * Most tests build a colour and read it back directly; those about drawing send it through a
 * one-pixel image and compare the resulting bytes. That path depends on a current graphics
 * context, which lockFocus supplies and unlockFocus takes away again, so the last test covers
 * setting a colour outside such a pair.
 */
#include "zrkeel/platform/appkit/NSColor.h"

#include <gtest/gtest.h>

#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/appkit/NSGraphicsContext.h"
#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/ImageTesting.h"

namespace {

using zrkeel::testing::pixelAt;

// Returns the bytes a colour leaves in an image. The copy operation replaces the pixel, alpha
// included, so a translucent colour is not blended with what was there. The colour must be set
// between lockFocus and unlockFocus, because set acts on the current context.
NSImagePixel drawn(const std::shared_ptr<NSColor>& color) {
  NSImage image({1, 1});
  image.lockFocus();
  color->set();
  NSRectFillUsingOperation({{0, 0}, {1, 1}}, NSCompositingOperationCopy);
  image.unlockFocus();
  return pixelAt(image, {0, 0});
}

TEST(NSColorTest, KeepsComponentsAndSpaceExactlyAsGiven) {
  // Values outside 0 to 1 must survive unclamped, and 1.0 / 3.0 is compared exactly, so any
  // rounding to a narrower type on the way would fail.
  auto color = NSColor::colorWithCalibratedRed(2.0, -0.5, 1.0 / 3.0, 1.5);
  EXPECT_EQ(color->colorSpace(), NSColorSpace::genericRGBColorSpace());
  EXPECT_EQ(color->redComponent(), 2.0);
  EXPECT_EQ(color->greenComponent(), -0.5);
  EXPECT_EQ(color->blueComponent(), 1.0 / 3.0);
  EXPECT_EQ(color->alphaComponent(), 1.5);

  const CGFloat components[] = {0.2, 0.4, 0.6, 0.8};
  // The count includes alpha: an RGB space takes 3 + 1 = 4 components. A count of 3, or a null
  // space, yields no colour.
  auto adobe = NSColor::colorWithColorSpace(NSColorSpace::adobeRGB1998ColorSpace(), components, 4);
  ASSERT_NE(adobe, nullptr);
  EXPECT_EQ(adobe->colorSpace(), NSColorSpace::adobeRGB1998ColorSpace());
  EXPECT_EQ(adobe->greenComponent(), 0.4);
  EXPECT_EQ(adobe->alphaComponent(), 0.8);
  EXPECT_EQ(NSColor::colorWithColorSpace(NSColorSpace::adobeRGB1998ColorSpace(), components, 3), nullptr);
  EXPECT_EQ(NSColor::colorWithColorSpace(nullptr, components, 4), nullptr);
}

TEST(NSColorTest, NamedColoursAreGreyLevels) {
  EXPECT_EQ(NSColor::darkGrayColor()->colorSpace(), NSColorSpace::genericGrayColorSpace());
  EXPECT_DOUBLE_EQ(NSColor::darkGrayColor()->whiteComponent(), 1.0 / 3.0);
  EXPECT_EQ(NSColor::whiteColor()->whiteComponent(), 1.0);
  EXPECT_EQ(NSColor::blackColor()->alphaComponent(), 1.0);
  // A grey of 1/3 becomes 255 / 3 = 85 in each channel.
  EXPECT_EQ(drawn(NSColor::darkGrayColor()), (NSImagePixel{85, 85, 85, 255}));
}

TEST(NSColorTest, HueSaturationBrightnessRoundTrip) {
  struct Case {
    CGFloat r, g, b, h, s, v;
  };
  // For the last row the maximum is 0.8 and the minimum 0.2, so saturation is 0.6 / 0.8 = 0.75 and
  // hue is (4 + (0.2 - 0.4) / 0.6) / 6 = 0.6111. Grey and black have no hue of their own and
  // report 0; black also reports saturation 0, where the formula would divide by zero.
  const Case cases[] = {
      {1, 0, 0, 0, 1, 1},       {0, 1, 0, 1.0 / 3, 1, 1}, {0, 0, 1, 2.0 / 3, 1, 1},
      {1, 0.5, 0, 1.0 / 12, 1, 1}, {0.5, 0.5, 0.5, 0, 0, 0.5}, {0, 0, 0, 0, 0, 0},
      {0.2, 0.4, 0.8, 0.6111111111111112, 0.75, 0.8},
  };
  for (const Case& c : cases) {
    // No expected value is negative, so an output that getHue left unwritten shows up as -1.
    CGFloat h = -1, s = -1, v = -1, a = -1;
    NSColor::colorWithCalibratedRed(c.r, c.g, c.b, 0.25)->getHue(&h, &s, &v, &a);
    EXPECT_NEAR(h, c.h, 1e-12);
    EXPECT_NEAR(s, c.s, 1e-12);
    EXPECT_NEAR(v, c.v, 1e-12);
    EXPECT_EQ(a, 0.25);
    // Starts from the table's values, not the ones just read, so an error in one direction cannot
    // cancel an error in the other.
    auto back = NSColor::colorWithCalibratedHue(c.h, c.s, c.v, 0.25);
    EXPECT_NEAR(back->redComponent(), c.r, 1e-12);
    EXPECT_NEAR(back->greenComponent(), c.g, 1e-12);
    EXPECT_NEAR(back->blueComponent(), c.b, 1e-12);
  }
}

TEST(NSColorTest, DrawingConvertsToSRGBAndClampsOnlyThen) {
  // Calibrated RGB is drawn as sRGB; out-of-range components are clamped when drawn.
  EXPECT_EQ(drawn(NSColor::colorWithCalibratedRed(2.0, -1.0, 0.5, 1.0)), (NSImagePixel{255, 0, 128, 255}));
  // Adobe RGB (1998) primaries lie outside sRGB: pure Adobe green is not sRGB green, and
  // a mid grey stays grey.
  const CGFloat green[] = {0, 1, 0, 1};
  NSImagePixel g = drawn(NSColor::colorWithColorSpace(NSColorSpace::adobeRGB1998ColorSpace(), green, 4));
  EXPECT_EQ(g.green, 255);
  EXPECT_EQ(g.red, 0);  // clamped: the converted red is negative
  const CGFloat blue[] = {0.2, 0.4, 0.8, 1};
  NSImagePixel b = drawn(NSColor::colorWithColorSpace(NSColorSpace::adobeRGB1998ColorSpace(), blue, 4));
  // Unconverted, these components would give 51, 102 and 204. Conversion pushes red below zero,
  // leaves green about where it was and raises blue.
  EXPECT_NEAR(b.red, 0, 2);
  EXPECT_NEAR(b.green, 102, 3);
  EXPECT_NEAR(b.blue, 209, 3);
  const CGFloat grey[] = {0.5, 0.5, 0.5, 1};
  NSImagePixel m = drawn(NSColor::colorWithColorSpace(NSColorSpace::adobeRGB1998ColorSpace(), grey, 4));
  // The channels are compared with each other, not with a fixed level, since the two spaces have
  // different transfer curves.
  EXPECT_NEAR(m.red, m.green, 1);
  EXPECT_NEAR(m.green, m.blue, 1);
  // The colour object itself keeps its components.
  auto converted = NSColor::colorWithColorSpace(NSColorSpace::adobeRGB1998ColorSpace(), blue, 4)
                       ->colorUsingColorSpace(NSColorSpace::sRGBColorSpace());
  EXPECT_LT(converted->redComponent(), 0.05);
}

// Without a current context there is no colour to set and nothing to fill: neither
// makes a context, and the colour does not reach the next context, which starts with
// its own (opaque black).
TEST(NSColorTest, SetWithoutContextDoesNothing) {
  // Holds only if earlier tests in the process paired each lockFocus with an unlockFocus.
  ASSERT_EQ(NSGraphicsContext::currentContext(), nullptr);
  NSColor::colorWithCalibratedRed(1, 0, 0, 1)->set();
  NSRectFill({{0, 0}, {10, 10}});
  EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);

  NSImage image({1, 1});
  image.lockFocus();
  // No colour is set in this context, so a leaked red would show here as 255, 0, 0, 255.
  NSRectFillUsingOperation({{0, 0}, {1, 1}}, NSCompositingOperationCopy);
  image.unlockFocus();
  EXPECT_EQ(pixelAt(image, {0, 0}), (NSImagePixel{0, 0, 0, 255}));
}

}  // namespace
