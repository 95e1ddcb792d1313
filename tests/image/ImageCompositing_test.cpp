/*
 * Runs the compositing functions on small, mostly solid images and reads single pixels to see
 * which layer shows where. Coordinates are in points from the lower left corner, and expected
 * colours follow from source-over blending or from masking by opacity. Most calls leave their
 * arguments alone, but the overlay call resizes its receiver, and a border image of zero size
 * gives back the receiver itself. Null arguments still give an image, while refused memory gives
 * null.
 */
#include "zrkeel/ImageCompositing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/appkit/NSGraphicsContext.h"
#include "tests/support/ImageTesting.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ColorShading.h"
#include "tests/support/FailingAllocations.h"

namespace {

using namespace ImageCompositing;
using zrkeel::testing::RGBA;
using zrkeel::testing::kClear;
using zrkeel::testing::kBlue;
using zrkeel::testing::kGreen;
using zrkeel::testing::kRed;
using zrkeel::testing::pixelAt;
using zrkeel::testing::pixelIs;
using zrkeel::testing::solidImage;

TEST(ImageCompositingTest, ColorSwatchIsTheColourEverywhereWithItsTransparency) {
  // The high byte of the hex value is red, so 0xFF0000 is red and 0x0000FF blue. An opacity of 0.5
  // is 127.5 of 255, expected here as 128.
  auto swatch = imageWithColor(ColorRef::colorWithHexBGR(0xFF0000, 0.5), {10, 4});
  EXPECT_TRUE(CGSizeEqualToSize(swatch->size(), {10, 4}));
  for (CGPoint p : {CGPoint{0, 0}, CGPoint{9, 3}, CGPoint{5, 2}}) {
    EXPECT_TRUE(pixelIs(*swatch, p, {255, 0, 0, 128}));
  }
}

TEST(ImageCompositingTest, BorderCoversTheBandOfItsWidthInsideTheEdges) {
  auto image = solidImage({10, 10}, kBlue);
  auto bordered = borderedImageWithImage(image, ColorRef::colorWithHexBGR(0xFF0000), 2);
  EXPECT_TRUE(CGSizeEqualToSize(bordered->size(), {10, 10}));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // With a width of 2 on a side of 10, the coordinates 0, 1, 8 and 9 are in the band, which
      // leaves a blue middle of 6 x 6.
      bool inBand = x < 2 || x >= 8 || y < 2 || y >= 8;
      EXPECT_TRUE(pixelIs(*bordered, {double(x), double(y)}, inBand ? kRed : kBlue)) << x << "," << y;
    }
  }
  // The argument image is unchanged.
  EXPECT_TRUE(pixelIs(*image, {0, 0}, kBlue));
}

TEST(ImageCompositingTest, BordersHalfTheSmallerSideOrWiderPaintTheWholeImage) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    CGSize points;   // of the image
    double pixelsPerPoint;
    double width;
  };
  // A band as wide as half the smaller side already meets itself in the middle: 5 for 10 x 10, 2
  // for 10 x 4. Anything wider, infinity included, must give the same full cover rather than
  // overflow or turn the band inside out.
  const Case cases[] = {
      {{10, 10}, 1, 5},     {{10, 10}, 1, 10},    {{10, 10}, 1, 2e7}, {{10, 10}, 1, 8.4e6},
      {{10, 10}, 1, 1e300}, {{10, 10}, 1, inf},   {{10, 4}, 1, 2},    {{10, 10}, 100, 2e4},
  };
  for (const Case& c : cases) {
    auto image = solidImage({c.points.width * c.pixelsPerPoint, c.points.height * c.pixelsPerPoint}, kBlue);
    // Only the size in points changes here, the pixels stay. In the last case 1000 x 1000 pixels
    // are shown at 10 x 10 points, so widths in points and in pixels differ by a factor of 100.
    image->setSize(c.points);
    auto bordered = borderedImageWithImage(image, ColorRef::colorWithHexBGR(0xFF0000), c.width);
    // Two opposite corners and the centre are read; the centre is the last place a growing band
    // reaches.
    for (CGPoint p : {CGPoint{0.5, 0.5}, CGPoint{c.points.width / 2, c.points.height / 2},
                      CGPoint{c.points.width - 0.5, c.points.height - 0.5}}) {
      EXPECT_TRUE(pixelIs(*bordered, p, kRed)) << c.width << " at " << p.x << "," << p.y;
    }
  }
}

TEST(ImageCompositingTest, AnUndrawableReceiverLeavesTheBorderImageDrawn) {
  // Pixels whose size in points is nearly zero have no finite scale to points; that
  // draw is skipped and the border image is still drawn over it.
  for (double tiny : {1e-308, 4.9e-324}) {
    // Four pixels over 1e-308 points would be a scale of 4e308, beyond the largest double (about
    // 1.8e308), so it becomes infinite. The second size is the smallest positive double.
    auto receiver = solidImage({4, 4}, kBlue);
    receiver->setSize({tiny, tiny});
    auto framed = imageWithBorderImage(receiver, solidImage({4, 4}, kRed), {0, 0});
    EXPECT_TRUE(pixelIs(*framed, {2, 2}, kRed)) << tiny;
  }
}

TEST(ImageCompositingTest, BorderImageOfZeroSizeGivesTheVeryReceiver) {
  auto receiver = solidImage({4, 4}, kRed);
  auto empty = std::make_shared<NSImage>(CGSizeZero);
  // Comparing shared pointers compares addresses, so this asks for the same object and not merely
  // for equal pixels.
  EXPECT_EQ(imageWithBorderImage(receiver, empty, {1, 1}), receiver);
  // With a mask, the masked image comes back undrawn.
  auto mask = solidImage({4, 4}, kGreen);
  // The mask has to be applied first, which makes a new image. The mask is opaque all over, so the
  // receiver's red survives.
  auto masked = imageWithBorderImage(receiver, empty, mask, {1, 1});
  EXPECT_NE(masked, receiver);
  EXPECT_TRUE(pixelIs(*masked, {1, 1}, kRed));
}

TEST(ImageCompositingTest, BorderImageFramesTheReceiverAtThePoint) {
  auto receiver = solidImage({4, 4}, kRed);
  // A 10 x 10 frame: an opaque blue band of 2 around a transparent middle.
  auto frame = borderedImageWithImage(std::make_shared<NSImage>(CGSize{10, 10}),
                                      ColorRef::colorWithHexBGR(0x0000FF), 2);
  auto framed = imageWithBorderImage(receiver, frame, {1, 1});  // covers 1 <= x, y < 5
  EXPECT_TRUE(CGSizeEqualToSize(framed->size(), {10, 10}));
  // The points tell the layers apart: (0, 0) and (8, 8) are band only, (3, 3) is receiver seen
  // through the clear middle, (1, 3) is where band and receiver meet, and (6, 6) is clear middle
  // beyond the receiver.
  EXPECT_TRUE(pixelIs(*framed, {0, 0}, kBlue));
  EXPECT_TRUE(pixelIs(*framed, {3, 3}, kRed));
  EXPECT_TRUE(pixelIs(*framed, {1, 3}, kBlue));  // the frame lies over the receiver
  EXPECT_TRUE(pixelIs(*framed, {6, 6}, kClear));
  EXPECT_TRUE(pixelIs(*framed, {8, 8}, kBlue));
  // A point beyond the frame's size leaves only the frame.
  auto beyond = imageWithBorderImage(receiver, frame, {20, 20});
  // The receiver would start at 20, outside the 10 x 10 result, so the middle stays clear.
  EXPECT_TRUE(pixelIs(*beyond, {5, 5}, kClear));
  EXPECT_TRUE(pixelIs(*beyond, {0, 0}, kBlue));
}

TEST(ImageCompositingTest, MaskKeepsTheReceiverWhereTheMaskIsOpaque) {
  auto receiver = solidImage({6, 6}, kRed);
  // The mask's size differs from the receiver's 6 x 6 on purpose: the result takes the size of the
  // mask, 8 x 5.
  auto transparent = std::make_shared<NSImage>(CGSize{8, 5});
  auto none = imageWithImageMask(receiver, transparent);
  EXPECT_TRUE(CGSizeEqualToSize(none->size(), {8, 5}));
  EXPECT_TRUE(pixelIs(*none, {1, 1}, kClear));
  EXPECT_TRUE(pixelIs(*none, {7, 4}, kClear));

  auto opaque = imageWithImageMask(receiver, solidImage({6, 6}, kGreen));
  EXPECT_TRUE(pixelIs(*opaque, {0, 0}, kRed));
  EXPECT_TRUE(pixelIs(*opaque, {5, 5}, kRed));

  // A half-transparent mask weights the receiver by its opacity.
  auto half = imageWithImageMask(receiver, solidImage({6, 6}, {0, 255, 0, 128}));
  // Only the mask's opacity counts: 255 * 128 / 255 = 128 becomes the alpha, and the mask's green
  // does not appear.
  EXPECT_TRUE(pixelIs(*half, {3, 3}, {255, 0, 0, 128}, 2));
}

TEST(ImageCompositingTest, ImageOverBackgroundSharesTheLowerLeftCorner) {
  auto receiver = solidImage({2, 2}, {255, 0, 0, 128});
  auto background = solidImage({5, 4}, kBlue);
  auto result = imageWithImage(receiver, background);
  EXPECT_TRUE(CGSizeEqualToSize(result->size(), {5, 4}));
  // Red at an opacity of 128 / 255 over opaque blue gives 128 red and 255 - 128 = 127 blue, and
  // the result is opaque. The points (2, 0) and (0, 3) lie just outside the receiver, one along
  // each axis, and show the background alone.
  EXPECT_TRUE(pixelIs(*result, {0, 0}, {128, 0, 127, 255}, 2));
  EXPECT_TRUE(pixelIs(*result, {1, 1}, {128, 0, 127, 255}, 2));
  EXPECT_TRUE(pixelIs(*result, {2, 0}, kBlue));
  EXPECT_TRUE(pixelIs(*result, {0, 3}, kBlue));
  EXPECT_TRUE(pixelIs(*background, {0, 0}, kBlue));
}

TEST(ImageCompositingTest, CircleHasADarkerOutlineInsideTheFilledOval) {
  auto receiver = solidImage({40, 40}, {255, 255, 255, 255});
  auto fill = ColorRef::colorWithHexBGR(0x00C000);
  auto circle = imageWithColoredCircle(receiver, fill, {{0, 0}, {40, 40}});
  EXPECT_TRUE(CGSizeEqualToSize(circle->size(), {40, 40}));
  NSImagePixel centre = pixelAt(*circle, {20, 20});
  // The oval touches the bottom edge at x = 20, so the lowest row there is outline. Its green is
  // worked out from the fill: 192 / 255 = 0.753, less 0.1 is 0.653, times 255 is about 166.
  NSImagePixel outline = pixelAt(*circle, {20, 0.5});  // the outline row at the bottom
  NSImagePixel corner = pixelAt(*circle, {0.5, 0.5});
  EXPECT_EQ(centre, (NSImagePixel{0, 192, 0, 255}));
  // The darker shade: brightness 0.75 - 0.1.
  EXPECT_NEAR(outline.green, 166, 3);
  EXPECT_EQ(outline.red, 0);
  EXPECT_EQ(corner, (NSImagePixel{255, 255, 255, 255}));  // outside the oval: the receiver
  // Just inside the outline it is the fill colour again.
  EXPECT_EQ(pixelAt(*circle, {20, 2.5}), (NSImagePixel{0, 192, 0, 255}));
}

TEST(ImageCompositingTest, CirclePartlyOutsideIsClippedAtTheImageEdge) {
  auto receiver = std::make_shared<NSImage>(CGSize{20, 10});
  // The oval's centre is (20, 0) and its radius 10, so only its upper left quarter falls in the
  // image. The point (10.5, 9.5) is about 13.4 from the centre, inside the bounding rectangle but
  // outside the oval.
  auto circle = imageWithColoredCircle(receiver, ColorRef::colorWithHexBGR(0xFF0000), {{10, -10}, {20, 20}});
  EXPECT_TRUE(CGSizeEqualToSize(circle->size(), {20, 10}));
  EXPECT_TRUE(pixelIs(*circle, {19, 0}, kRed));     // the centre of the circle sits on the corner
  EXPECT_TRUE(pixelIs(*circle, {1, 1}, kClear));
  EXPECT_EQ(pixelAt(*circle, {10.5, 9.5}).alpha, 0);  // outside the oval, inside the image
}

TEST(ImageCompositingTest, OverlayChangesTheReceiversSize) {
  auto receiver = solidImage({4, 4}, kRed);
  auto overlay = std::make_shared<NSImage>(CGSize{8, 6});
  overlay->lockFocus();
  ColorRef::colorWithHexBGR(0x0000FF)->set();
  NSRectFill({{0, 0}, {2, 2}});
  overlay->unlockFocus();
  auto result = imageWithOverlayImage(receiver, overlay);
  // The call changes the image passed in: the receiver takes the overlay's size for good. A caller
  // who still needs the old size must keep it or pass a copy.
  EXPECT_TRUE(CGSizeEqualToSize(receiver->size(), {8, 6}));
  EXPECT_TRUE(CGSizeEqualToSize(result->size(), {8, 6}));
  // The receiver is stretched to the new size, the overlay lies on top.
  EXPECT_TRUE(pixelIs(*result, {7, 5}, kRed));
  // The overlay is painted only in its lower left 2 x 2 points; elsewhere it is clear and lets the
  // stretched red through.
  EXPECT_TRUE(pixelIs(*result, {1, 1}, kBlue));
}

TEST(ImageCompositingTest, IsLockableNeedsOnePointInEachDimension) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    CGSize size;
    bool lockable;
  };
  // NaN counts as lockable, which holds for a test that rejects sides below 1 but not for one that
  // demands sides of at least 1, since both comparisons with NaN are false. Rewriting the
  // condition the other way round would change these answers.
  const Case cases[] = {{{0, 0}, false},      {{0.5, 100}, false}, {{100, 0.99}, false}, {{1, 1}, true},
                        {{1000, 2}, true},    {{nan, 5}, true},    {{5, nan}, true},     {{-1, 5}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isLockable(std::make_shared<NSImage>(c.size)), c.lockable) << c.size.width << " x " << c.size.height;
  }
  EXPECT_FALSE(isLockable(nullptr));
}

TEST(ImageCompositingTest, KeyPathsAffectingIsLockableAreSizeUnderConcurrentFirstUse) {
  // All eight slots exist before the first thread starts, so the references stay valid. Each
  // thread writes only its own set, and the join comes before the reading, so a race could come
  // only from the function itself.
  std::vector<std::set<std::string>> seen(8);
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&s] { s = keyPathsForValuesAffectingIsLockable(); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, std::set<std::string>{"size"});
  EXPECT_EQ(keyPathsForValuesAffectingIsLockable(), std::set<std::string>{"size"});
}

TEST(ImageCompositingTest, NullArgumentsNeverCrash) {
  auto image = solidImage({2, 2}, kRed);
  EXPECT_NE(imageWithColor(nullptr, {2, 2}), nullptr);
  // A missing colour paints nothing: the image has its size but stays clear.
  EXPECT_TRUE(pixelIs(*imageWithColor(nullptr, {2, 2}), {1, 1}, kClear));
  EXPECT_NE(borderedImageWithImage(nullptr, nullptr, 1), nullptr);
  EXPECT_NE(imageWithImageMask(image, nullptr), nullptr);
  EXPECT_NE(imageWithImage(nullptr, image), nullptr);
  EXPECT_NE(imageWithColoredCircle(image, nullptr, {{0, 0}, {2, 2}}), nullptr);
  EXPECT_NE(imageWithOverlayImage(nullptr, nullptr), nullptr);
  // A null receiver is an empty image, also where the receiver itself is the answer.
  for (const auto& border : {std::shared_ptr<NSImage>(), std::make_shared<NSImage>(CGSizeZero)}) {
    auto answer = imageWithBorderImage(nullptr, border, {1, 1});
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(CGSizeEqualToSize(answer->size(), CGSizeZero));
  }
}

// Without memory an image cannot be drawn: the answer is then absent, never an
// exception nor a half-drawn image, the thread's drawing state is left as it was, and
// the next call with memory draws the image again.
TEST(ImageCompositingTest, RefusedMemoryGivesTheImageOrAbsent) {
  using namespace zrkeel::testing;
  auto photo = solidImage({6, 4}, kRed);
  auto mask = solidImage({6, 4}, kBlue);
  // The frame is translucent so that the picture beneath it, and the mask's effect on it, reach
  // the compared pixels.
  auto frame = solidImage({6, 4}, {0, 255, 0, 128});  // what it frames shows through
  auto blue = ColorRef::colorWithHexBGR(0x0000FF);
  // The overlay call resizes its receiver, so it gets an image of its own. The shared photo serves
  // there only as the overlay and keeps its 6 x 4 size for the other makers.
  auto small = solidImage({2, 2}, kGreen);
  const std::function<std::shared_ptr<NSImage>()> makers[] = {
      [&] { return imageWithColor(blue, {3, 3}); },
      [&] { return borderedImageWithImage(photo, blue, 1); },
      [&] { return imageWithBorderImage(photo, frame, mask, {1, 1}); },
      [&] { return imageWithImageMask(photo, mask); },
      [&] { return imageWithImage(photo, mask); },
      [&] { return imageWithColoredCircle(photo, blue, {{1, 1}, {3, 2}}); },
      [&] { return imageWithOverlayImage(small, photo); },
  };
  for (std::size_t i = 0; i < std::size(makers); ++i) {
    SCOPED_TRACE(i);
    // Each maker must give either the full image or null under refused memory. A count above zero
    // shows that at least one refusal was really tried.
    EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(makers[i], sameImage, isAbsent), 0u);
  }
  // No context is current in this test, so a leftover one would mean that a failed draw had locked
  // focus without restoring the state.
  EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
  // Here the default is the empty set, not absence. A later call with memory must still give
  // {"size"}, so a failed first use may not leave an empty set behind.
  std::set<std::string> none;
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(
                [] { return keyPathsForValuesAffectingIsLockable(); }, std::equal_to<>(),
                [&](const std::set<std::string>& paths) { return paths == none; }),
            0u);
}

}  // namespace
