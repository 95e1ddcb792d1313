/*
 * Checks the image that shows a font's name drawn in that font. Most tests draw the expected
 * picture themselves with NSAttributedString and compare all pixels, while others measure the ink,
 * meaning the pixels that are not fully transparent. The rules tested are that an unknown font
 * falls back to the system font, that long names are cut off on one line, and that an empty or
 * absent name gives a transparent image of the requested size.
 */
#include "zrkeel/FontNameImage.h"

#include <gtest/gtest.h>

#include "tests/image/InkTesting.h"
#include "zrkeel/platform/appkit/NSAttributedString.h"
#include "zrkeel/platform/appkit/NSFont.h"
#include "tests/support/FailingAllocations.h"

using zrkeel::testing::inkOf;
using zrkeel::testing::samePixels;

namespace {

// Any opacity counts, so the faint antialiased edges of the letters belong to the measured bounds.
bool anyInk(const NSImagePixel& p) { return p.alpha > 0; }

// The name drawn step by step in the font: at (5, (H - t) / 2), black.
std::shared_ptr<NSImage> expectedImage(const std::string& name, CGSize size, const std::shared_ptr<NSFont>& font) {
  NSAttributedString text(NSString(name), {{NSFontAttributeName, font},
                                           {NSForegroundColorAttributeName, NSColor::blackColor()}});
  auto image = std::make_shared<NSImage>(size);
  image->lockFocus();
  // The text's own measured height sets y. When the text is taller than the image, y is negative
  // and the overflow is split evenly between the bottom and top edges.
  text.drawAtPoint({5.0, (size.height - text.size().height) * 0.5});
  image->unlockFocus();
  return image;
}

TEST(FontNameImageTest, NameIsDrawnInTheNamedFont) {
  for (const char* name : {"DejaVu Serif", "DejaVu Sans Mono", "DejaVuSans-Bold"}) {
    auto image = FontNameImage::imageWithFontName(name, {220, 30});
    EXPECT_EQ(image->size(), (CGSize{220, 30}));
    EXPECT_TRUE(samePixels(*image, *expectedImage(name, {220, 30}, NSFont::fontWithName(name, 12.0)))) << name;
    // Not what the fallback would have drawn.
    EXPECT_FALSE(samePixels(*image, *expectedImage(name, {220, 30}, NSFont::systemFontOfSize(12.0)))) << name;
  }
}

TEST(FontNameImageTest, UnknownNameIsDrawnInTheSystemFont) {
  auto image = FontNameImage::imageWithFontName("No Such Font", {200, 30});
  EXPECT_TRUE(samePixels(*image, *expectedImage("No Such Font", {200, 30}, NSFont::systemFontOfSize(12.0))));
  auto ink = inkOf(*image, anyInk);
  ASSERT_GT(ink.count, 0);
  // The text starts at x = 5, and the two points of room allow for the gap a font leaves before
  // its first letter. The ink need not lie exactly at the middle, 30 / 2 = 15, since letters do
  // not fill their line evenly.
  EXPECT_GE(ink.minX, 5.0);
  EXPECT_LE(ink.minX, 7.0);
  EXPECT_NEAR(ink.centreY(), 15.0, 2.0);
  // Black ink on a transparent image.
  auto darkest = image->pixelAtPoint({ink.minX + 0.5, ink.centreY()});
  EXPECT_EQ(image->pixelAtPoint({199.5, 0.5})->alpha, 0);
  (void)darkest;
  bool black = false;
  for (double x = ink.minX; x < ink.maxX; ++x) {
    for (double y = ink.minY; y < ink.maxY; ++y) {
      auto p = *image->pixelAtPoint({x + 0.5, y + 0.5});
      // Only fully opaque pixels are judged, because antialiased edges are partly transparent. One
      // pure black pixel is enough, as thin strokes may hold few opaque ones.
      if (p.alpha == 255) black = black || (p.red == 0 && p.green == 0 && p.blue == 0);
    }
  }
  EXPECT_TRUE(black);
}

TEST(FontNameImageTest, LongNamesAreCutOffAndNeverWrapped) {
  std::string name = "DejaVu Sans and a great many further words that cannot fit";
  auto image = FontNameImage::imageWithFontName(name, {60, 30});
  EXPECT_EQ(image->size(), (CGSize{60, 30}));
  auto ink = inkOf(*image, anyInk);
  EXPECT_GE(ink.maxX, 58);  // runs on to the right edge
  EXPECT_LT(ink.height(), 16);  // one line of 12-point text
}

TEST(FontNameImageTest, TallTextOverflowsBothEdgesAlike) {
  // The 6-point height is less than that of 12-point text, so the drawing starts below the lower
  // edge.
  auto image = FontNameImage::imageWithFontName("Hg", {40, 6});
  EXPECT_EQ(image->size(), (CGSize{40, 6}));
  EXPECT_TRUE(samePixels(*image, *expectedImage("Hg", {40, 6}, NSFont::systemFontOfSize(12.0))));
}

TEST(FontNameImageTest, EmptyNameGivesATransparentImage) {
  for (const auto& name : {std::optional<std::string>(""), std::optional<std::string>()}) {
    auto image = FontNameImage::imageWithFontName(name, {50, 20});
    EXPECT_EQ(image->size(), (CGSize{50, 20}));
    EXPECT_EQ(inkOf(*image, anyInk).count, 0);
  }
  // A size that cannot hold pixels is passed through as given, and an image still comes back
  // rather than null.
  EXPECT_EQ(FontNameImage::imageWithFontName("x", {-1, 0})->size(), (CGSize{-1, 0}));
}

// Without memory the name cannot be drawn: the answer is then the transparent image of
// the size, never absent.
TEST(FontNameImageTest, RefusedMemoryGivesTheImageOrABlankOne) {
  using namespace zrkeel::testing;
  const std::optional<std::string> name = "DejaVu Sans";
  auto blank = std::make_shared<NSImage>(CGSize{60, 20});
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(
                [&] { return FontNameImage::imageWithFontName(name, {60, 20}); }, sameImage,
                [&](const std::shared_ptr<NSImage>& image) {
                  // Null is refused first. An image without pixel storage passes on its size
                  // alone; one with storage must match the blank image, so a half-drawn name is
                  // not accepted.
                  return image && CGSizeEqualToSize(image->size(), blank->size()) &&
                         (!image->hasBacking() || samePixels(*image, *blank));
                }),
            0u);
}

}  // namespace
