#include "zrkeel/StackedImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/FailingAllocations.h"

namespace {

using namespace StackedImage;
using zrkeel::testing::pixelIs;
using zrkeel::testing::RGBA;
using zrkeel::testing::kClear;
using zrkeel::testing::solidImage;

// A 100 x 50 picture, opaque, whose colour says which copy lies on top: each copy is
// a red picture with a blue right column, so where copies overlap the top one's left
// edge is visible as red next to an earlier copy's blue.
std::shared_ptr<NSImage> picture() {
  auto image = solidImage({100, 50}, {255, 0, 0, 255});
  image->lockFocus();
  NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
  NSRectFillUsingOperation({{95, 0}, {5, 50}}, NSCompositingOperationCopy);
  image->unlockFocus();
  return image;
}

TEST(StackedImage, ThreeCopiesTenApartLastDrawnOnTop) {
  auto stacked = stackedImageWithImageOffset(picture(), 10, 3);
  ASSERT_NE(stacked, nullptr);
  EXPECT_EQ(stacked->size(), (CGSize{130, 80}));
  // Transparent strips along the left and bottom edges: no copy at the origin.
  for (CGPoint p : {CGPoint{5, 40}, CGPoint{9.5, 79}, CGPoint{60, 5}, CGPoint{129, 9.5}}) {
    EXPECT_TRUE(pixelIs(*stacked, p, kClear, 0)) << p.x << ", " << p.y;
  }
  // The copy at (10, 10) is on top: its blue column at x 105...110 covers the copies
  // below, whose blue columns at 115...120 and 125...130 show right of it.
  EXPECT_TRUE(pixelIs(*stacked, {107, 30}, {0, 0, 255, 255}, 0));
  EXPECT_TRUE(pixelIs(*stacked, {112, 30}, {255, 0, 0, 255}, 0));  // the copy at (20, 20)
  EXPECT_TRUE(pixelIs(*stacked, {117, 30}, {0, 0, 255, 255}, 0));
  EXPECT_TRUE(pixelIs(*stacked, {122, 35}, {255, 0, 0, 255}, 0));  // the copy at (30, 30)
  EXPECT_TRUE(pixelIs(*stacked, {127, 35}, {0, 0, 255, 255}, 0));
  // The farthest copy touches the top and right edges; above the top copy only the
  // deeper ones show.
  EXPECT_TRUE(pixelIs(*stacked, {129.5, 79.5}, {0, 0, 255, 255}, 0));
  EXPECT_TRUE(pixelIs(*stacked, {25, 75}, {0, 0, 0, 0}, 0));
  EXPECT_TRUE(pixelIs(*stacked, {35, 75}, {255, 0, 0, 255}, 0));
  EXPECT_TRUE(pixelIs(*stacked, {10.5, 10.5}, {255, 0, 0, 255}, 0));
}

TEST(StackedImage, StepsOfTheFourOperations) {
  auto image = picture();
  struct Case {
    const char* what;
    std::shared_ptr<NSImage> stacked;
    CGSize size;
    CGPoint firstOpaque;  // the lower-left pixel of the top copy
  };
  const Case cases[] = {
      {"one factor, taken from the width", stackedImageWithImageOffsetFactor(image, 0.1, 2), {120, 70}, {10, 10}},
      {"two factors", stackedImageWithImageHorizontalOffsetFactor(image, 0.1, 0.1, 2), {120, 60}, {10, 5}},
      {"one offset", stackedImageWithImageOffset(image, 4, 1), {104, 54}, {4, 4}},
      {"two offsets", stackedImageWithImageHorizontalOffset(image, 6, 3, 1), {106, 53}, {6, 3}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.stacked, nullptr) << c.what;
    EXPECT_EQ(c.stacked->size(), c.size) << c.what;
    const CGPoint p = c.firstOpaque;
    EXPECT_TRUE(pixelIs(*c.stacked, {p.x + 0.5, p.y + 0.5}, {255, 0, 0, 255}, 0)) << c.what;
    EXPECT_TRUE(pixelIs(*c.stacked, {p.x - 0.5, p.y + 0.5}, kClear, 0)) << c.what;
    EXPECT_TRUE(pixelIs(*c.stacked, {p.x + 0.5, p.y - 0.5}, kClear, 0)) << c.what;
  }
  EXPECT_EQ(image->size(), (CGSize{100, 50}));  // the source is not changed
}

TEST(StackedImage, ZeroStepsPileTranslucentCopiesOnOnePlace) {
  auto translucent = solidImage({10, 10}, {0, 0, 255, 128});
  auto one = stackedImageWithImageOffset(translucent, 0, 1);
  auto three = stackedImageWithImageOffset(translucent, 0, 3);
  EXPECT_EQ(three->size(), (CGSize{10, 10}));
  EXPECT_TRUE(pixelIs(*one, {5, 5}, {0, 0, 255, 128}));
  // 1 - (1 - 0.5)^3 of opacity.
  EXPECT_TRUE(pixelIs(*three, {5, 5}, {0, 0, 255, 223}, 2));
}

TEST(StackedImage, NegativeStepsShrinkThePictureAndCutOffTheCopies) {
  // A green 12 x 12 marker in the lower-left corner of the source.
  auto image = picture();
  image->lockFocus();
  NSColor::colorWithSRGBRed(0, 1, 0, 1)->set();
  NSRectFillUsingOperation({{0, 0}, {12, 12}}, NSCompositingOperationCopy);
  image->unlockFocus();
  auto stacked = stackedImageWithImageOffset(image, -10, 2);
  ASSERT_NE(stacked, nullptr);
  EXPECT_EQ(stacked->size(), (CGSize{80, 30}));
  // The top copy lies at (-10, -10) and covers the picture: 2 x 2 of its marker shows,
  // the rest of the marker and its blue column (at 85...90) are cut off.
  EXPECT_TRUE(pixelIs(*stacked, {1, 1}, {0, 255, 0, 255}, 0));
  EXPECT_TRUE(pixelIs(*stacked, {2.5, 2.5}, {255, 0, 0, 255}, 0));
  EXPECT_TRUE(pixelIs(*stacked, {79.5, 29.5}, {255, 0, 0, 255}, 0));
}

TEST(StackedImage, CountsBelowOneDrawNoCopy) {
  auto image = picture();
  for (NSInteger count : {NSInteger{0}, NSInteger{-1}, std::numeric_limits<NSInteger>::min()}) {
    auto stacked = stackedImageWithImageOffset(image, 10, count);
    ASSERT_NE(stacked, nullptr) << count;
    EXPECT_EQ(stacked->size(), (CGSize{100, 50})) << count;
    EXPECT_TRUE(pixelIs(*stacked, {50, 25}, kClear, 0)) << count;
  }
  auto null = stackedImageWithImageOffsetFactor(nullptr, 0.5, 3);
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null->size(), CGSizeZero);
}

TEST(StackedImage, StacksBeyondTheLimitsGiveNoImage) {
  // So many copies are refused at once instead of drawn for hours, or left out of a
  // picture that would then look like none was drawn.
  auto image = picture();
  auto onePixel = solidImage({1, 1}, {255, 0, 0, 255});
  EXPECT_EQ(stackedImageWithImageOffset(image, 0, std::numeric_limits<NSInteger>::max()), nullptr);
  EXPECT_EQ(stackedImageWithImageOffset(image, 1, kMaximumStackCount + 1), nullptr);
  EXPECT_EQ(stackedImageWithImageOffset(onePixel, 0, kMaximumStackCount + 1), nullptr);
  // Copies covering more than the area limit: 16385 x 16384 points; or drawn from
  // more pixels than it, though they cover few points: 17 copies of 4096 x 4096 pixels
  // shown in one point, and a point seen in 16384 points of a few pixels 16385 times.
  auto large = std::make_shared<NSImage>(CGSize{16385, 16384});
  EXPECT_EQ(stackedImageWithImageOffset(large, 0, 1), nullptr);
  auto dense = solidImage({4096, 4096}, {255, 0, 0, 255});
  dense->setSize({1, 1});
  EXPECT_EQ(stackedImageWithImageOffset(dense, 0, 17), nullptr);
  EXPECT_NE(stackedImageWithImageOffset(dense, 0, 16), nullptr);
  auto tall = solidImage({5, 5}, {255, 0, 0, 255});
  tall->setSize({1, 16384});
  EXPECT_EQ(stackedImageWithImageOffset(tall, 0, 16385), nullptr);
  // The limits themselves are drawn: 164 million square points of copies.
  auto area = stackedImageWithImageOffset(image, 0, kMaximumStackCount);
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(pixelIs(*area, {50, 25}, {255, 0, 0, 255}, 0));
}

TEST(StackedImageTest, RefusedMemoryGivesTheImageOrAbsent) {
  using namespace zrkeel::testing;
  auto photo = solidImage({4, 4}, {255, 0, 0, 128});
  const std::function<std::shared_ptr<NSImage>()> makers[] = {
      [&] { return stackedImageWithImageOffsetFactor(photo, 0.25, 3); },
      [&] { return stackedImageWithImageHorizontalOffset(photo, 1, 2, 2); },
  };
  for (const auto& make : makers) EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(make, sameImage, isAbsent), 0u);
}

}  // namespace
