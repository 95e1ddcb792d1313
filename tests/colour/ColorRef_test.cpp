#include "zrkeel/ColorRef.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/FailingAllocations.h"

namespace {

struct Components {
  CGFloat red, green, blue, alpha;
};

void expectColor(const std::shared_ptr<NSColor>& color, Components c,
                 const std::shared_ptr<NSColorSpace>& space, const std::string& what) {
  ASSERT_NE(color, nullptr) << what;
  EXPECT_EQ(color->colorSpace(), space) << what;
  EXPECT_EQ(color->redComponent(), c.red) << what;
  EXPECT_EQ(color->greenComponent(), c.green) << what;
  EXPECT_EQ(color->blueComponent(), c.blue) << what;
  EXPECT_EQ(color->alphaComponent(), c.alpha) << what;
}

struct MemberCase {
  const char* name;
  std::function<std::shared_ptr<NSColor>()> make;
  Components expected;
  bool adobe;
};

TEST(ColorRefTest, EveryMemberGivesItsComponentsInItsSpace) {
  using namespace ColorRef;
  const CGFloat k128 = 128.0 / 255.0;
  const MemberCase cases[] = {
      {"colorWithHexRGB 255", [] { return colorWithHexRGB(255); }, {1, 0, 0, 1}, false},
      {"colorWithHexBGR 255", [] { return colorWithHexBGR(255); }, {0, 0, 1, 1}, false},
      {"colorWithHexBGR FF8000", [] { return colorWithHexBGR(0xFF8000); }, {1, k128, 0, 1}, false},
      {"colorWithHexRGB 0080FF", [] { return colorWithHexRGB(0x0080FF); }, {1, k128, 0, 1}, false},
      // The fourth byte and everything above it are neither a component nor the alpha.
      {"colorWithHexRGB top byte", [] { return colorWithHexRGB(0xFF000000, 0.5); }, {0, 0, 0, 0.5}, false},
      {"colorWithHexBGR high bits", [] { return colorWithHexBGR(0xABCDEF00FF8000ull, 0.25); }, {1, k128, 0, 0.25}, false},
      {"colorWithAdobeHexRGB", [] { return colorWithAdobeHexRGB(0x0080FF); }, {1, k128, 0, 1}, true},
      {"colorWithAdobeHexRGB alpha", [] { return colorWithAdobeHexRGB(0x0080FF, 0.3); }, {1, k128, 0, 0.3}, true},
      {"colorWithAdobeHexBGR", [] { return colorWithAdobeHexBGR(0xFF8000); }, {1, k128, 0, 1}, true},
      {"colorWithAdobeHexBGR alpha", [] { return colorWithAdobeHexBGR(0xFF8000, 2.0); }, {1, k128, 0, 2.0}, true},
      // Bytes are divided, never clamped; alphas pass through.
      {"colorWithCalibratedRedByte", [] { return colorWithCalibratedRedByte(255, 0, 510); }, {1, 0, 2, 1}, false},
      {"colorWithCalibratedRedByte alpha", [] { return colorWithCalibratedRedByte(0, 51, 255, -1.0); }, {0, 0.2, 1, -1.0}, false},
      {"colorWithAdobeRedByte", [] { return colorWithAdobeRedByte(255, 0, 510); }, {1, 0, 2, 1}, true},
      {"colorWithAdobeRedByte alpha", [] { return colorWithAdobeRedByte(1, 2, 3, 0.5); }, {1 / 255.0, 2 / 255.0, 3 / 255.0, 0.5}, true},
      {"colorWithRedByte no space", [] { return colorWithRedByte(10, 20, 30, 0.5, nullptr); }, {10 / 255.0, 20 / 255.0, 30 / 255.0, 0.5}, false},
      {"colorWithRedByte adobe", [] { return colorWithRedByte(10, 20, 30, 0.5, NSColorSpace::adobeRGB1998ColorSpace()); }, {10 / 255.0, 20 / 255.0, 30 / 255.0, 0.5}, true},
      {"colorWithHexRGBString", [] { return colorWithHexRGBString("0080FF"); }, {1, k128, 0, 1}, false},
      {"colorWithHexBGRString", [] { return colorWithHexBGRString("FF8000"); }, {1, k128, 0, 1}, false},
  };
  for (const MemberCase& c : cases) {
    expectColor(c.make(), c.expected,
                c.adobe ? NSColorSpace::adobeRGB1998ColorSpace() : NSColorSpace::genericRGBColorSpace(), c.name);
  }
}

struct TextCase {
  std::optional<std::string> text;
  Components bgr;  // what colorWithHexBGRString gives
};

TEST(ColorRefTest, TextsGiveTheirLeadingNumberAndAreAlwaysOpaque) {
  const CGFloat k128 = 128.0 / 255.0;
  const TextCase cases[] = {
      {"FF8000", {1, k128, 0, 1}},
      {"0xff8000", {1, k128, 0, 1}},
      {"  \n 0XFF8000", {1, k128, 0, 1}},
      {"ff8000 and more", {1, k128, 0, 1}},
      {"ff8000zz", {1, k128, 0, 1}},
      {"80", {0, 0, k128, 1}},
      // Only the three low bytes of a longer number count.
      {"12FF8000", {1, k128, 0, 1}},
      // Overflow saturates at 0xFFFFFFFF: white.
      {"123456789ABCDEF", {1, 1, 1, 1}},
      // No leading number: opaque black.
      {"", {0, 0, 0, 1}},
      {"#FF8000", {0, 0, 0, 1}},
      {"GHIJ", {0, 0, 0, 1}},
      {"-FF", {0, 0, 0, 1}},
      {std::nullopt, {0, 0, 0, 1}},
  };
  for (const TextCase& c : cases) {
    std::string label = c.text ? "\"" + *c.text + "\"" : "absent";
    expectColor(ColorRef::colorWithHexBGRString(c.text), c.bgr, NSColorSpace::genericRGBColorSpace(), label);
    // The RGB member reads the same number with the byte order reversed.
    Components rgb{c.bgr.blue, c.bgr.green, c.bgr.red, 1};
    expectColor(ColorRef::colorWithHexRGBString(c.text), rgb, NSColorSpace::genericRGBColorSpace(), label);
  }
}

TEST(ColorRefTest, ASpaceWithoutRGBComponentsGetsTheColourConvertedIntoIt) {
  // Grey has one component, so the bytes cannot be its components: the colour comes
  // in that space all the same, converted, never absent.
  const auto grey = NSColorSpace::genericGrayColorSpace();
  struct Case {
    std::uint64_t byte;
    CGFloat white;
  };
  for (const Case& c : {Case{255, 1.0}, Case{0, 0.0}}) {
    auto color = ColorRef::colorWithRedByte(c.byte, c.byte, c.byte, 0.5, grey);
    ASSERT_NE(color, nullptr) << c.byte;
    EXPECT_EQ(color->colorSpace(), grey);
    EXPECT_NEAR(color->whiteComponent(), c.white, 1e-3) << c.byte;
    EXPECT_EQ(color->alphaComponent(), 0.5);
  }
}

// Without memory a colour cannot be made: the answer is then absent, never an exception
// nor a wrong colour, and the next call with memory makes the colour again.
TEST(ColorRefTest, RefusedMemoryGivesTheColourOrAbsent) {
  using namespace zrkeel::testing;
  const auto grey = NSColorSpace::genericGrayColorSpace();
  const std::optional<std::string> text = "  0x3366CC and more";
  const std::function<std::shared_ptr<NSColor>()> makers[] = {
      [] { return ColorRef::colorWithHexRGB(0x3366CC, 0.5); },
      [] { return ColorRef::colorWithAdobeHexBGR(0x3366CC); },
      [&] { return ColorRef::colorWithRedByte(10, 20, 30, 1.0, grey); },
      [&] { return ColorRef::colorWithHexRGBString(text); },
  };
  for (const auto& make : makers) {
    EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(make, sameColour, isAbsent), 0u);
  }
}

}  // namespace
