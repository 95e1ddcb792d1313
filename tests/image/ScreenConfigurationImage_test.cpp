/*
 * Checks the picture that imageForScreenFrames draws of a screen arrangement, at one tenth of the
 * frames' size. The tests build frames with values(), render them through picture() with fixed
 * colours, and read single pixels back to see which step painted them: fill, border or highlight.
 * Expected places are in picture points, so they include the shift that brings screens left of the
 * origin into view. Further tests cover input without rectangles, extreme coordinates, null
 * colours and refused memory.
 */
#include "zrkeel/ScreenConfigurationImage.h"

#include <gtest/gtest.h>

#include "zrkeel/platform/appkit/NSGraphicsContext.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/FailingAllocations.h"

namespace {

using namespace ScreenConfigurationImage;
using zrkeel::testing::pixelIs;
using zrkeel::testing::RGBA;
using zrkeel::testing::kClear;

// The three colours differ clearly, so one pixel tells which drawing step touched it last.
constexpr RGBA kFill{255, 255, 255, 255};
constexpr RGBA kBorder{0, 0, 0, 255};
constexpr RGBA kHighlight{255, 0, 0, 255};

// Turns byte components into the 0 to 1 range the colour takes, so a byte of 128 becomes about
// 0.502. The same RGBA can then serve both as drawing input and as the expected pixel.
std::shared_ptr<NSColor> color(RGBA c) {
  return NSColor::colorWithSRGBRed(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// Keeps the order of the rectangles, which matters where frames overlap: a later screen is painted
// over an earlier one.
std::vector<std::shared_ptr<NSValue>> values(std::initializer_list<CGRect> rects) {
  std::vector<std::shared_ptr<NSValue>> list;
  for (CGRect r : rects) list.push_back(NSValue::valueWithRect(r));
  return list;
}

// A highlight far away from the screens, so that it does not show.
constexpr CGRect kNowhere{{-100000, -100000}, {10, 10}};

std::shared_ptr<NSImage> picture(const std::vector<std::shared_ptr<NSValue>>& frames, CGRect highlight = kNowhere,
                                 RGBA border = kBorder, RGBA highlightColor = kHighlight) {
  return imageForScreenFrames(frames, highlight, color(kFill), color(border), color(highlightColor));
}

// Checks that a screen is drawn at the place (in picture points): border just inside
// its left and right edges, fill beyond the 5-point border.
void expectScreenAt(const NSImage& image, CGRect place, const char* what) {
  // The probes sit at pixel centres on both sides of the border's inner edge: 4.5 is the last
  // border pixel and 5.5 the first fill pixel. The place must be wider and higher than 11 points
  // or so, or the probes would fall into the opposite border.
  const CGFloat midY = place.origin.y + place.size.height / 2;
  const CGFloat midX = place.origin.x + place.size.width / 2;
  const CGFloat right = place.origin.x + place.size.width;
  const CGFloat top = place.origin.y + place.size.height;
  EXPECT_TRUE(pixelIs(image, {place.origin.x + 0.5, midY}, kBorder)) << what << ": left border";
  EXPECT_TRUE(pixelIs(image, {place.origin.x + 4.5, midY}, kBorder)) << what << ": left border";
  EXPECT_TRUE(pixelIs(image, {place.origin.x + 5.5, midY}, kFill)) << what << ": fill";
  EXPECT_TRUE(pixelIs(image, {right - 0.5, midY}, kBorder)) << what << ": right border";
  EXPECT_TRUE(pixelIs(image, {right - 5.5, midY}, kFill)) << what << ": fill";
  EXPECT_TRUE(pixelIs(image, {midX, place.origin.y + 0.5}, kBorder)) << what << ": bottom border";
  EXPECT_TRUE(pixelIs(image, {midX, top - 5.5}, kFill)) << what << ": fill below the top border";
}

TEST(ScreenConfigurationImage, TwoScreensSideBySide) {
  auto image = picture(values({{{0, 0}, {1920, 1080}}, {{1920, 0}, {1920, 1080}}}));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), (CGSize{384, 108}));
  expectScreenAt(*image, {{0, 0}, {192, 108}}, "first");
  expectScreenAt(*image, {{192, 0}, {192, 108}}, "second");
}

TEST(ScreenConfigurationImage, AScreenLeftOfTheMainOne) {
  // The union runs from -1280 to 1920, so the picture is 3200 / 10 = 320 points wide and
  // everything moves right by 128. That puts the main screen at 128 and the left one at 0.
  auto image = picture(values({{{0, 0}, {1920, 1080}}, {{-1280, 0}, {1280, 1024}}}));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), (CGSize{320, 108}));
  expectScreenAt(*image, {{128, 0}, {192, 108}}, "main");
  expectScreenAt(*image, {{0, 0}, {128, 102.4}}, "left");
  EXPECT_TRUE(pixelIs(*image, {64, 100}, kBorder));  // the top border, up to 102.4
  EXPECT_TRUE(pixelIs(*image, {64, 103.5}, kClear));  // above the shorter screen
}

TEST(ScreenConfigurationImage, TheUnionStartsAtTheOrigin) {
  // The empty margin between the origin and the frame counts: (100 + 1000) / 10 = 110 wide and
  // (100 + 500) / 10 = 60 high.
  auto image = picture(values({{{100, 100}, {1000, 500}}}));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), (CGSize{110, 60}));
  expectScreenAt(*image, {{10, 10}, {100, 50}}, "single");
  EXPECT_TRUE(pixelIs(*image, {5, 5}, kClear));
  EXPECT_TRUE(pixelIs(*image, {9.5, 30}, kClear));
}

TEST(ScreenConfigurationImage, NoFramesGiveAnEmptyPicture) {
  // The second list has elements, but neither a null nor a point value holds a rectangle, so it
  // must act like the empty one. The highlight alone must not give the picture a size.
  for (const auto& frames : {values({}), std::vector<std::shared_ptr<NSValue>>{nullptr, NSValue::valueWithPoint({5, 5})}}) {
    auto image = picture(frames, {{0, 0}, {1920, 1080}});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), CGSizeZero);
  }
}

TEST(ScreenConfigurationImage, HugeFramesGiveAPictureWithoutPixels) {
  auto image = picture(values({{{0, 0}, {1e12, 1e12}}}), {{0, 0}, {1e12, 1e12}});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), (CGSize{1e11, 1e11}));
  EXPECT_FALSE(image->hasBacking());
}

TEST(ScreenConfigurationImage, FramesFarBeyondWhatPixelsHoldNeverCrash) {
  // Finite frames whose union is too large for pixels, and a far highlight beside
  // frames that have them.
  auto far = picture(values({{{0, -4.984636006541037e+80}, {10, 10}},
                             {{-5.7133679334079363e+303, -101.75}, {-101.75, -101.75}}}),
                     {{0, 0}, {1920, 1080}});
  ASSERT_NE(far, nullptr);
  EXPECT_FALSE(far->hasBacking());
  // The highlight's top edge is at -1e300 + 1e300 = 0, so it lies wholly below the screen. That is
  // why the screen's plain border is expected even along its bottom edge.
  auto farHighlight = picture(values({{{0, 0}, {1920, 1080}}}), {{-1e300, -1e300}, {2e300, 1e300}});
  ASSERT_NE(farHighlight, nullptr);
  expectScreenAt(*farHighlight, {{0, 0}, {192, 108}}, "the screen beside a far highlight");
}

TEST(ScreenConfigurationImage, ElementsThatHoldNoRectangleAreSkipped) {
  // Had the size value been taken for a rectangle at the origin, the picture would be 500 points
  // wide and high instead of 192 x 108.
  std::vector<std::shared_ptr<NSValue>> frames{nullptr, NSValue::valueWithSize({5000, 5000}),
                                               NSValue::valueWithRect({{0, 0}, {1920, 1080}})};
  auto image = picture(frames);
  EXPECT_EQ(image->size(), (CGSize{192, 108}));
  expectScreenAt(*image, {{0, 0}, {192, 108}}, "the one rectangle");
}

TEST(ScreenConfigurationImage, HighlightOverAScreenHidesItsBorder) {
  auto frames = values({{{0, 0}, {1920, 1080}}, {{1920, 0}, {1920, 1080}}});
  auto image = picture(frames, {{1920, 0}, {1920, 1080}});
  // The highlight's band is 10 points wide, twice the border: on the second screen it runs from
  // 192 to 202. The points test its left side up to 201.5, then its right, top and bottom sides.
  for (CGPoint p : {CGPoint{192.5, 54}, CGPoint{196.5, 54}, CGPoint{201.5, 54}, CGPoint{383.5, 54},
                    CGPoint{288, 107.5}, CGPoint{288, 0.5}}) {
    EXPECT_TRUE(pixelIs(*image, p, kHighlight)) << p.x << ", " << p.y;
  }
  EXPECT_TRUE(pixelIs(*image, {202.5, 54}, kFill));
  EXPECT_TRUE(pixelIs(*image, {191.5, 54}, kBorder));  // the other screen keeps its border
  // A highlight that matches no screen is drawn where it lies, cut off at the edges.
  // Here at (-5, 0, 100, 108): 5 points of its left band show, its right band lies
  // from 85 to 95.
  auto elsewhere = picture(frames, {{-50, 0}, {1000, 1080}});
  EXPECT_TRUE(pixelIs(*elsewhere, {0.5, 54}, kHighlight));
  EXPECT_TRUE(pixelIs(*elsewhere, {4.5, 54}, kHighlight));
  EXPECT_TRUE(pixelIs(*elsewhere, {5.5, 54}, kFill));
  EXPECT_TRUE(pixelIs(*elsewhere, {84.5, 54}, kFill));
  EXPECT_TRUE(pixelIs(*elsewhere, {85.5, 54}, kHighlight));
  EXPECT_TRUE(pixelIs(*elsewhere, {94.5, 54}, kHighlight));
  EXPECT_TRUE(pixelIs(*elsewhere, {95.5, 54}, kFill));
}

TEST(ScreenConfigurationImage, TranslucentBordersReplaceWhatLiesBelow) {
  constexpr RGBA kTranslucentBlue{0, 0, 255, 128};
  constexpr RGBA kTranslucentGreen{0, 255, 0, 64};
  // The second screen lands at 100 to 292 and covers the first one's right part, including that
  // screen's right border at 187 to 192.
  auto frames = values({{{0, 0}, {1920, 1080}}, {{1000, 0}, {1920, 1080}}});
  auto image = picture(frames, {{0, 0}, {1920, 1080}}, kTranslucentBlue, kTranslucentGreen);
  // The second screen's border over the first one's fill: blue at half opacity, not
  // blended with the white below.
  EXPECT_TRUE(pixelIs(*image, {102, 54}, kTranslucentBlue));
  // The highlight over the first screen and over the second's fill and border.
  EXPECT_TRUE(pixelIs(*image, {2, 54}, kTranslucentGreen));
  // The highlight's right band spans 182 to 192, here over the second screen's fill. The next
  // point, at height 2, lies in the bottom band over the second screen's border.
  EXPECT_TRUE(pixelIs(*image, {190, 54}, kTranslucentGreen));
  EXPECT_TRUE(pixelIs(*image, {150, 2}, kTranslucentGreen));
  EXPECT_TRUE(pixelIs(*image, {150, 54}, kFill));
}

TEST(ScreenConfigurationImage, ANullColourPaintsNothingInItsStep) {
  auto frames = values({{{0, 0}, {1920, 1080}}});
  // With both border and highlight null, the outermost pixel shows the fill, so the fill reaches
  // the screen's edge and does not stop where a border would begin.
  auto noBorder = imageForScreenFrames(frames, {{0, 0}, {1920, 1080}}, color(kFill), nullptr, nullptr);
  EXPECT_TRUE(pixelIs(*noBorder, {0.5, 54}, kFill));
  auto noFill = imageForScreenFrames(frames, kNowhere, nullptr, color(kBorder), nullptr);
  EXPECT_TRUE(pixelIs(*noFill, {0.5, 54}, kBorder));
  EXPECT_TRUE(pixelIs(*noFill, {96, 54}, kClear));
}

TEST(ScreenConfigurationScaleRect, ScalesWithoutMoving) {
  // The negative origin stays negative here, at -128. The shift into the picture is a separate
  // step, seen in the test with a screen left of the main one.
  EXPECT_EQ(screenConfigurationScaleRect({{-1280, 0}, {1280, 1024}}), CGRectMake(-128, 0, 128, 102.4));
  EXPECT_EQ(screenConfigurationScaleRect({{1920, 0}, {1920, 1080}}), CGRectMake(192, 0, 192, 108));
  EXPECT_EQ(screenConfigurationScaleRect(CGRectZero), CGRectZero);
}

TEST(ScreenConfigurationImageTest, RefusedMemoryGivesTheImageOrAbsent) {
  using namespace zrkeel::testing;
  // The frames and colours are made before the call handed to the helper, so the allocations
  // inside that call are those of imageForScreenFrames. The picture is small, 18 x 6 points.
  const std::vector<std::shared_ptr<NSValue>> frames = {NSValue::valueWithRect({{0, 0}, {100, 60}}),
                                                        NSValue::valueWithRect({{100, 0}, {80, 60}})};
  auto red = NSColor::colorWithCalibratedRed(1, 0, 0, 1);
  auto blue = NSColor::colorWithCalibratedRed(0, 0, 1, 1);
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(
                [&] { return imageForScreenFrames(frames, {{100, 0}, {80, 60}}, red, blue, red); }, sameImage, isAbsent),
            0u);
}

}  // namespace
