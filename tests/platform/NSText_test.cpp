#include <gtest/gtest.h>

#include <cmath>

#include "tests/image/InkTesting.h"
#include "zrkeel/platform/appkit/NSAttributedString.h"
#include "zrkeel/platform/appkit/NSFont.h"
#include "zrkeel/platform/appkit/NSStringDrawing.h"
#include "platform/appkit/detail/TextLayout.h"
#include "platform/appkit/detail/TextRunFonts.h"

using zrkeel::platform::appkit::TextLine;
using zrkeel::platform::appkit::textRunFonts;

using zrkeel::testing::inkOf;
using zrkeel::testing::isOpaqueInk;
using zrkeel::testing::samePixels;

namespace {

TEST(NSFontTest, FindsInstalledFontsByFamilyFullAndPostScriptName) {
  struct Case {
    const char* name;
    const char* family;
  } cases[] = {
      {"DejaVu Sans", "DejaVu Sans"},
      {"dejavu serif", "DejaVu Serif"},
      {"DejaVu Sans Bold", "DejaVu Sans"},
      {"DejaVuSans-Bold", "DejaVu Sans"},
      {"DejaVuSerif", "DejaVu Serif"},
      {"Noto Sans CJK SC", "Noto Sans CJK SC"},
  };
  for (const auto& c : cases) {
    auto font = NSFont::fontWithName(c.name, 14.0);
    ASSERT_TRUE(font) << c.name;
    EXPECT_EQ(font->familyName(), c.family) << c.name;
    EXPECT_EQ(font->pointSize(), 14.0);
  }
  EXPECT_EQ(NSFont::fontWithName("DejaVu Sans Bold", 12)->fontName(), "DejaVuSans-Bold");
}

TEST(NSFontTest, AbsentWhenNoInstalledFontHasTheName) {
  // Aliases and near misses are not fonts, even though a font would be matched for them.
  for (const char* name : {"No Such Font Family", "", "sans-serif", "monospace", "DejaVu", "DejaVu Sans Extra",
                           "DejaVu Sans,Noto Sans CJK SC", "\xFF\xFE"}) {
    EXPECT_FALSE(NSFont::fontWithName(name, 12.0)) << name;
  }
  EXPECT_FALSE(NSFont::fontWithName(std::string("DejaVu Sans\0x", 13), 12.0));
}

TEST(NSFontTest, SystemFontIsAnInstalledSansSerif) {
  auto font = NSFont::systemFontOfSize(20.0);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->pointSize(), 20.0);
  EXPECT_TRUE(NSFont::fontWithName(font->familyName(), 12.0)) << font->familyName();
  for (double size : {0.0, -3.0, std::nan("")}) {
    EXPECT_EQ(NSFont::systemFontOfSize(size)->pointSize(), NSFont::kDefaultPointSize);
  }
  EXPECT_EQ(NSFont::systemFontOfSize(1e12)->pointSize(), NSFont::kMaximumPointSize);
}

NSStringAttributes attributesWith(const std::shared_ptr<NSFont>& font) {
  return {{NSFontAttributeName, font}, {NSForegroundColorAttributeName, NSColor::blackColor()}};
}

TEST(NSStringDrawingTest, MeasuresOneLineInPointsEqualToPixels) {
  auto font20 = NSFont::fontWithName("DejaVu Sans", 20.0);
  auto font40 = NSFont::fontWithName("DejaVu Sans", 40.0);
  CGSize as20 = NSStringDrawing::sizeWithAttributes("AS", attributesWith(font20));
  CGSize as40 = NSStringDrawing::sizeWithAttributes("AS", attributesWith(font40));
  // DejaVu Sans: ascent plus descent is 1.164 em; not the 96 dpi size (x 4/3).
  EXPECT_NEAR(as20.height, 23.3, 1.0);
  EXPECT_NEAR(as40.height, 2 * as20.height, 1.0);
  EXPECT_NEAR(as40.width, 2 * as20.width, 2.0);  // glyph positions are whole pixels
  EXPECT_GT(as20.width, 20.0);
  // One line: a line break neither wraps nor adds a line, and a width limit is ignored.
  NSAttributedString broken(NSString("AS\nAS"), attributesWith(font20));
  EXPECT_NEAR(broken.size().height, as20.height, 0.5);
  CGRect bounds = NSAttributedString(NSString("AS AS AS AS"), attributesWith(font20)).boundingRectWithSize({10, 0}, 0);
  EXPECT_EQ(bounds.origin, CGPointZero);
  EXPECT_GT(bounds.size.width, 4 * as20.width);
  EXPECT_NEAR(bounds.size.height, as20.height, 0.5);
  EXPECT_EQ(NSStringDrawing::sizeWithAttributes("", attributesWith(font20)).width, 0.0);
  // Missing attributes: the 12-point system font.
  EXPECT_NEAR(NSStringDrawing::sizeWithAttributes("AS", {}).height,
              NSStringDrawing::sizeWithAttributes("AS", attributesWith(NSFont::systemFontOfSize(12))).height, 1e-9);
}

TEST(NSStringDrawingTest, EveryKindOfLineBreakStaysOnTheLine) {
  auto attributes = attributesWith(NSFont::fontWithName("DejaVu Sans", 20.0));
  const double oneLine = NSStringDrawing::sizeWithAttributes("AS", attributes).height;
  for (const char* text : {"A\nS", "A\rS", "A\r\nS", "A\vS", "A\fS", "A\u0085S", "A\u2028S", "A\u2029S",
                           "AS\u2029"}) {
    EXPECT_NEAR(NSStringDrawing::sizeWithAttributes(text, attributes).height, oneLine, 0.5) << text;
  }
}

// Attribute names are usable in constant expressions, so no initialisation order can
// leave them empty.
static_assert(NSFontAttributeName.name() == "NSFont");
static_assert(!(NSFontAttributeName == NSForegroundColorAttributeName));

TEST(NSStringDrawingTest, AttributesKeepTheFirstValueGivenForAName) {
  auto red = NSColor::colorWithCalibratedRed(1, 0, 0, 1);
  NSStringAttributes attributes{{NSForegroundColorAttributeName, red},
                                {NSForegroundColorAttributeName, NSColor::blackColor()}};
  EXPECT_EQ(attributes.count(), 1u);
  ASSERT_TRUE(attributes.objectForKey(NSForegroundColorAttributeName));
  EXPECT_EQ(std::get<std::shared_ptr<NSColor>>(*attributes.objectForKey(NSForegroundColorAttributeName)), red);
  EXPECT_EQ(attributes.objectForKey(NSFontAttributeName), nullptr);
  attributes.setObject(NSColor::blackColor(), NSForegroundColorAttributeName);
  EXPECT_EQ(std::get<std::shared_ptr<NSColor>>(*attributes.objectForKey(NSForegroundColorAttributeName)),
            NSColor::blackColor());
  EXPECT_EQ(attributes.count(), 1u);
}

TEST(NSStringDrawingTest, DrawsUprightInsideItsMeasuredRectangle) {
  auto font = NSFont::fontWithName("DejaVu Sans", 40.0);
  auto attributes = attributesWith(font);
  CGSize size = NSStringDrawing::sizeWithAttributes("T", attributes);
  NSImage image({100, 100});
  image.lockFocus();
  NSStringDrawing::drawAtPoint("T", {20, 10}, attributes);
  image.unlockFocus();
  auto ink = inkOf(image, isOpaqueInk);
  ASSERT_GT(ink.count, 0);
  EXPECT_GE(ink.minX, 20 - 1);
  EXPECT_LE(ink.maxX, 20 + size.width + 1);
  EXPECT_GE(ink.minY, 10);
  EXPECT_LE(ink.maxY, 10 + size.height);
  // Upright: the bar of the T is at the top, its stem at the bottom.
  auto rowWidth = [&](double y) {
    int n = 0;
    for (int x = 0; x < 100; ++x) n += isOpaqueInk(image.pixelAtPoint({x + 0.5, y}).value());
    return n;
  };
  EXPECT_GT(rowWidth(ink.maxY - 2), 3 * rowWidth(ink.minY + 2));
  // Black, as the attributes say.
  auto p = image.pixelAtPoint({ink.centreX(), ink.maxY - 2}).value();
  EXPECT_LT(p.red + p.green + p.blue, 30);
}

TEST(NSStringDrawingTest, DrawInRectPutsTheLineAtTheTopLeft) {
  auto attributes = attributesWith(NSFont::fontWithName("DejaVu Sans", 20.0));
  CGSize size = NSStringDrawing::sizeWithAttributes("Hi", attributes);
  NSImage atPoint({80, 80}), inRect({80, 80});
  atPoint.lockFocus();
  NSStringDrawing::drawAtPoint("Hi", {7, 60 - size.height}, attributes);
  atPoint.unlockFocus();
  inRect.lockFocus();
  NSStringDrawing::drawInRect("Hi", {{7, 30}, {50, 30}}, attributes);
  inRect.unlockFocus();
  EXPECT_TRUE(zrkeel::testing::samePixels(atPoint, inRect));
}

TEST(NSStringDrawingTest, DrawingAfterMeasuringDrawsTheSameLine) {
  auto attributes = attributesWith(NSFont::fontWithName("DejaVu Serif", 17.0));
  auto draw = [&](const char* measureFirst) {
    NSStringDrawing::sizeWithAttributes(measureFirst, attributes);
    auto image = std::make_shared<NSImage>(CGSize{90, 40});
    image->lockFocus();
    NSStringDrawing::drawAtPoint("Wavy fj", {3.3, 7.6}, attributes);
    image->unlockFocus();
    return image;
  };
  auto measuredJustBefore = draw("Wavy fj");
  auto measuredOther = draw("something else");
  auto measuredAsLong = draw("Wavy fk");
  EXPECT_GT(inkOf(*measuredJustBefore, isOpaqueInk).count, 0);
  EXPECT_TRUE(zrkeel::testing::samePixels(*measuredJustBefore, *measuredOther));
  EXPECT_TRUE(zrkeel::testing::samePixels(*measuredJustBefore, *measuredAsLong));
}

// Measuring lays lines out in a layout object kept from line to line; a line that is
// still held keeps its own layout while others are measured.
TEST(NSStringDrawingTest, HeldLinesKeepTheirLayoutWhileOthersAreMeasured) {
  auto serif = attributesWith(NSFont::fontWithName("DejaVu Serif", 20.0));
  auto sans = attributesWith(NSFont::fontWithName("DejaVu Sans", 30.0));
  const TextLine held(NSString("W"), serif, nullptr);
  const CGSize heldSize = held.size();
  const CGSize other = NSStringDrawing::sizeWithAttributes("Wide\nline", sans);
  EXPECT_STREQ(pango_layout_get_text(held.layout()), "W");
  auto runs = textRunFonts(held);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].family, "DejaVu Serif");
  EXPECT_EQ(held.size(), heldSize);
  // Each line measures as it does alone, whatever was measured before it.
  EXPECT_GT(other.width, 4 * heldSize.width);
  EXPECT_EQ(NSStringDrawing::sizeWithAttributes("W", serif), heldSize);
  EXPECT_EQ(NSStringDrawing::sizeWithAttributes("Wide\nline", sans), other);
}

TEST(NSStringDrawingTest, ScaledDestinationsDrawAtTheirScale) {
  // Points drawn into a backing of two pixels per point.
  auto attributes = attributesWith(NSFont::fontWithName("DejaVu Sans", 20.0));
  auto image = std::make_shared<NSImage>(CGSize{160, 80});
  image->lockFocus();
  image->unlockFocus();
  image->setSize({80, 40});
  NSStringDrawing::sizeWithAttributes("T", attributes);
  image->lockFocus();
  NSStringDrawing::drawAtPoint("T", {10, 5}, attributes);
  image->unlockFocus();
  // Sampled once per point: the T is about 0.6 em, 12 points, wide (24 pixels).
  auto ink = inkOf(*image, isOpaqueInk);
  EXPECT_NEAR(ink.width(), 12.0, 3.0);
  EXPECT_GE(ink.minX, 9.0);
}

TEST(NSStringDrawingTest, MissingGlyphsComeFromFallbackFonts) {
  auto dejavu = NSFont::fontWithName("DejaVu Sans", 30.0);
  NSAttributedString chinese(NSString("\u674E\u5C0F\u9F99"), attributesWith(dejavu));
  EXPECT_EQ(TextLine(chinese, nullptr).unknownGlyphCount(), 0);
  NSAttributedString unassigned(NSString("\U0010FFFD"), attributesWith(dejavu));
  EXPECT_EQ(TextLine(unassigned, nullptr).unknownGlyphCount(), 1);

  NSImage image({120, 50});
  image.lockFocus();
  chinese.drawAtPoint({0, 0});
  image.unlockFocus();
  auto ink = inkOf(image, isOpaqueInk);
  EXPECT_GT(ink.width(), 75);  // three full-width characters
}

// Pango's missing-glyph box shows the code point's digits in a frame, so ink proves
// nothing: each run must come from a font that has its characters.
TEST(NSStringDrawingTest, NamesInEveryScriptDrawWithFontsThatHaveTheirGlyphs) {
  const char* texts[] = {
      "สมชาย ใจดี",  // Thai
      "अमित शर्मा",  // Devanagari, with a conjunct
      "ნინო ბერიძე",  // Georgian
      "ᲜᲑ",  // Georgian capitals (Mtavruli): the upper-cased initials of that name
      "አበበ ቢቂላ",  // Ethiopic
      "ليلى أحمد",  // Arabic, right to left
      "Αλέξανδρος Жуков",
      "👍🏽 🇩🇪 👨‍👩‍👧",  // emoji sequences
  };
  for (const char* text : texts) {
    NSAttributedString line(NSString(text), attributesWith(NSFont::systemFontOfSize(32)));
    TextLine laidOut(line, nullptr);
    EXPECT_EQ(laidOut.unknownGlyphCount(), 0) << text;
    auto runs = textRunFonts(laidOut);
    ASSERT_FALSE(runs.empty()) << text;
    for (const auto& run : runs) EXPECT_TRUE(run.coversText) << "'" << run.text << "' in " << run.family;
  }
  NSAttributedString emoji(NSString("👍🏽"), attributesWith(NSFont::systemFontOfSize(32)));
  auto runs = textRunFonts(TextLine(emoji, nullptr));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].family, "Noto Color Emoji");
  // The box itself is not a glyph of any font.
  NSAttributedString unassigned(NSString("a􏿽"), attributesWith(NSFont::systemFontOfSize(32)));
  bool covered = true;
  for (const auto& run : textRunFonts(TextLine(unassigned, nullptr))) {
    covered = covered && run.coversText;
  }
  EXPECT_FALSE(covered);
}

// Colour emoji are bitmaps painted as they are: in colour, whatever the text colour.
TEST(NSStringDrawingTest, ColourEmojiDrawInTheirOwnColours) {
  auto draw = [](const std::shared_ptr<NSColor>& color) {
    auto image = std::make_shared<NSImage>(CGSize{48, 48});
    image->lockFocus();
    NSAttributedString thumb(NSString("👍🏽"),
                             {{NSFontAttributeName, NSFont::systemFontOfSize(32)}, {NSForegroundColorAttributeName, color}});
    thumb.drawAtPoint({4, 4});
    image->unlockFocus();
    return image;
  };
  auto red = draw(NSColor::colorWithCalibratedRed(1, 0, 0, 1));
  int skin = 0;  // opaque pixels of the medium skin tone (a light brown), neither grey nor red
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      auto p = red->pixelAtPoint({x + 0.5, y + 0.5}).value();
      if (p.alpha > 200 && p.red > p.green + 20 && p.green > p.blue + 10 && p.green > 80) ++skin;
    }
  }
  EXPECT_GT(skin, 200);
  EXPECT_TRUE(samePixels(*red, *draw(NSColor::whiteColor())));
  EXPECT_TRUE(samePixels(*red, *draw(NSColor::colorWithCalibratedRed(0, 0, 1, 1))));
}

TEST(NSStringDrawingTest, HostileTextIsDrawnWithoutFailing) {
  auto attributes = attributesWith(NSFont::systemFontOfSize(12));
  NSImage image({50, 20});
  image.lockFocus();
  NSStringDrawing::drawAtPoint(std::string("a\0b\xC3\x28\xFF", 6), {0, 0}, attributes);
  NSStringDrawing::drawAtPoint("abc", {std::nan(""), 0}, attributes);
  NSStringDrawing::drawInRect("abc", {{1e300, -1e300}, {-5, 1e308}}, attributes);
  image.unlockFocus();
  // Without a focused image nothing is drawn and nothing fails.
  NSStringDrawing::drawAtPoint("abc", {0, 0}, attributes);
  EXPECT_GT(inkOf(image, isOpaqueInk).count, 0);
}

}  // namespace
