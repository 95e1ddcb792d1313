// The offscreen drawing layer: focus, contexts per thread, compositing, limits, PNG.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "zrkeel/platform/appkit/NSAttributedString.h"
#include "zrkeel/platform/appkit/NSBezierPath.h"
#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/appkit/NSGraphicsContext.h"
#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/foundation/NSError.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/PNGFiles.h"

namespace {

using zrkeel::testing::kBlue;
using zrkeel::testing::kClear;
using zrkeel::testing::kRed;
using zrkeel::testing::pixelIs;
using zrkeel::testing::solidImage;

// The context is null before focus and null again after it, so only the pair lockFocus and
// unlockFocus opens a drawing window. The pixel is read before any focus: a new image must count
// as transparent even when nothing was ever drawn into it.
TEST(DrawingLayerTest, NewImageIsTransparentAndCurrentContextFollowsFocus) {
  NSImage image({4, 3});
  EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
  EXPECT_TRUE(pixelIs(image, {0, 0}, kClear));
  image.lockFocus();
  auto context = NSGraphicsContext::currentContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->compositingOperation(), NSCompositingOperationSourceOver);
  image.unlockFocus();
  EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
  EXPECT_EQ(image.pixelsWide(), 4);
  EXPECT_EQ(image.pixelsHigh(), 3);
}

TEST(DrawingLayerTest, OriginIsLowerLeftAndDrawingIsClippedToTheImage) {
  NSImage image({10, 10});
  image.lockFocus();
  NSColor::colorWithSRGBRed(1, 0, 0, 1)->set();
  NSRectFill({{-5, -5}, {10, 8}});  // the lower-left corner, partly outside
  image.unlockFocus();
  // The rectangle runs from -5 to 5 in x and from -5 to 3 in y, so inside the image it covers
  // columns 0 to 4 and rows 0 to 2. That makes (4, 2) the last red pixel, with (4, 3) and (5, 0)
  // just beyond its edges.
  EXPECT_TRUE(pixelIs(image, {0, 0}, kRed));
  EXPECT_TRUE(pixelIs(image, {4, 2}, kRed));
  EXPECT_TRUE(pixelIs(image, {4, 3}, kClear));
  EXPECT_TRUE(pixelIs(image, {5, 0}, kClear));
  // With the origin at the upper left the fill would land in the top rows and turn this pixel red.
  EXPECT_TRUE(pixelIs(image, {0, 9}, kClear));
}

TEST(DrawingLayerTest, UnlockFocusRestoresPreviousDestinationAndState) {
  NSImage outer({10, 10});
  NSImage inner({10, 10});
  outer.lockFocus();
  auto outerContext = NSGraphicsContext::currentContext();
  // Colour and operation are set before the nested focus and differ from what the inner image
  // uses, so a value that leaks either way shows up below.
  NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
  outerContext->setCompositingOperation(NSCompositingOperationCopy);

  inner.lockFocus();
  auto innerContext = NSGraphicsContext::currentContext();
  EXPECT_NE(innerContext, outerContext);
  // A newly focused image starts from the default operation; it does not inherit the Copy set on
  // the outer context.
  EXPECT_EQ(innerContext->compositingOperation(), NSCompositingOperationSourceOver);
  NSColor::colorWithSRGBRed(1, 0, 0, 1)->set();
  NSRectFill({{0, 0}, {10, 10}});
  inner.unlockFocus();

  // Back on the outer image, with its own colour and operation.
  EXPECT_EQ(NSGraphicsContext::currentContext(), outerContext);
  EXPECT_EQ(outerContext->compositingOperation(), NSCompositingOperationCopy);
  // No colour is set after the inner focus ends. Blue here can only come from the outer context's
  // own state; a colour shared between contexts would still be red.
  NSRectFill({{0, 0}, {5, 5}});
  outer.unlockFocus();
  EXPECT_TRUE(pixelIs(outer, {1, 1}, kBlue));
  EXPECT_TRUE(pixelIs(outer, {6, 6}, kClear));
  EXPECT_TRUE(pixelIs(inner, {6, 6}, kRed));
}

TEST(DrawingLayerTest, SavedStateRestoresTheContextAndItsDrawingState) {
  NSImage image({4, 4});
  image.lockFocus();
  auto context = NSGraphicsContext::currentContext();
  // The save notes both which context is current and that context's state. The next two calls
  // change one each, the operation and then the current context, so the restore has to bring back
  // both.
  NSGraphicsContext::saveGraphicsState();
  context->setCompositingOperation(NSCompositingOperationSourceIn);
  NSGraphicsContext::setCurrentContext(nullptr);
  EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
  NSGraphicsContext::restoreGraphicsState();
  EXPECT_EQ(NSGraphicsContext::currentContext(), context);
  EXPECT_EQ(context->compositingOperation(), NSCompositingOperationSourceOver);
  image.unlockFocus();
  NSGraphicsContext::restoreGraphicsState();  // an unbalanced restore does nothing
  EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
}

TEST(DrawingLayerTest, ContextsBelongToTheirThread) {
  NSImage image({4, 4});
  image.lockFocus();
  NSColor::colorWithSRGBRed(1, 0, 0, 1)->set();
  // Starts as true, the failing value, so the test cannot pass unless the thread really looked and
  // found no context.
  bool otherThreadSawContext = true;
  std::thread other([&] {
    otherThreadSawContext = NSGraphicsContext::currentContext() != nullptr;
    // Drawing without focus on this thread changes nothing anywhere.
    NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
    // This rectangle is as large as the image focused on the first thread. If focus were shared by
    // the process, it would paint that image blue.
    NSRectFill({{0, 0}, {4, 4}});
    NSImage own({2, 2});
    // A second focus begins and ends while the first thread still holds its own; neither may end
    // or replace the other.
    own.lockFocus();
    NSRectFill({{0, 0}, {2, 2}});
    own.unlockFocus();
  });
  // The join comes before the plain bool is read and before the first thread draws again, so no
  // data is touched by two threads at once.
  other.join();
  // Uses the red set before the other thread started. Blue at (2, 2) would mean that the other
  // thread's colour had reached this context.
  NSRectFill({{0, 0}, {4, 4}});
  image.unlockFocus();
  EXPECT_FALSE(otherThreadSawContext);
  EXPECT_TRUE(pixelIs(image, {2, 2}, kRed));
}

// A picture that uses every kind of drawing: fills, paths, scaled images and text.
std::shared_ptr<NSImage> busyPicture() {
  auto tile = solidImage({3, 3}, kRed);
  auto image = std::make_shared<NSImage>(CGSize{64, 32});
  image->lockFocus();
  NSColor::colorWithSRGBRed(0, 0, 1, 0.5)->set();
  NSRectFill({{0, 0}, {64, 32}});
  // The 3 x 3 tile is stretched by 20/3 across and by 4 upwards, an uneven scale, so the scaling
  // code takes part in the comparison between threads.
  tile->drawInRect({{4, 4}, {20, 12}}, NSZeroRect, NSCompositingOperationSourceOver, 1.0, true, nullptr);
  NSColor::colorWithSRGBRed(0, 1, 0, 1)->set();
  NSBezierPath::bezierPathWithOvalInRect({{30, 2}, {30, 28}})->stroke();
  NSAttributedString text(NSString("Ag"), {{NSFontAttributeName, NSFont::systemFontOfSize(14)}});
  text.drawAtPoint({8, 12});
  image->unlockFocus();
  return image;
}

TEST(DrawingLayerTest, ManyThreadsDrawTheSamePixelsAsOne) {
  // The reference is drawn alone, before any other thread starts, so it cannot be spoilt by the
  // concurrency under test.
  const auto expected = busyPicture();
  std::vector<std::shared_ptr<NSImage>> drawn(16);
  std::vector<std::thread> threads;
  // Each thread writes only its own element of a vector that already has its full size. Nothing
  // moves while the threads hold their references, and no lock is needed.
  for (auto& image : drawn) threads.emplace_back([&image] { image = busyPicture(); });
  for (auto& t : threads) t.join();
  for (const auto& image : drawn) {
    for (int y = 0; y < 32; y += 3) {
      for (int x = 0; x < 64; x += 3) {
        // Half a point in from the corner is the middle of the pixel, so rounding cannot pick a
        // neighbour. Steps of 3 give 22 x 11 = 242 samples for each image.
        const CGPoint p{x + 0.5, y + 0.5};
        ASSERT_EQ(image->pixelAtPoint(p), expected->pixelAtPoint(p)) << x << "," << y;
      }
    }
  }
}

TEST(DrawingLayerTest, CompositingOperationsArePorterDuff) {
  auto halfRed = solidImage({4, 4}, {255, 0, 0, 128});
  struct Case {
    NSCompositingOperation operation;
    zrkeel::testing::RGBA destination;
    zrkeel::testing::RGBA expected;
  };
  // Expected values are straight, not premultiplied: red stays 255 while alpha says 128. Source
  // over opaque blue: alpha 128/255 is about 0.502, so red is 255 x 0.502 = 128, blue is 255 x
  // 0.498 = 127 and alpha is 128 + 127 = 255. Source in over half-transparent blue multiplies the
  // alphas: 128 x 128 / 255 = 64.
  const Case cases[] = {
      // Copy replaces, transparency included.
      {NSCompositingOperationCopy, kBlue, {255, 0, 0, 128}},
      // Source over blends.
      {NSCompositingOperationSourceOver, kBlue, {128, 0, 127, 255}},
      // Source in keeps the source where the destination is opaque, weighted by it.
      {NSCompositingOperationSourceIn, kBlue, {255, 0, 0, 128}},
      {NSCompositingOperationSourceIn, kClear, kClear},
      {NSCompositingOperationSourceIn, {0, 0, 255, 128}, {255, 0, 0, 64}},
  };
  for (const Case& c : cases) {
    // The destination is 8 x 8 and the source 4 x 4 at the origin, so (1, 1) is drawn on and (6,
    // 6) is not.
    auto destination = solidImage({8, 8}, c.destination);
    destination->lockFocus();
    halfRed->drawAtPoint({0, 0}, NSZeroRect, c.operation, 1.0);
    destination->unlockFocus();
    EXPECT_TRUE(pixelIs(*destination, {1, 1}, c.expected, 2)) << "operation " << c.operation;
    // Only the drawn rectangle changes, even with the unbounded source in.
    EXPECT_TRUE(pixelIs(*destination, {6, 6}, c.destination)) << "operation " << c.operation;
  }
}

TEST(DrawingLayerTest, DrawInRectScalesAndFromRectSelects) {
  // 2 x 1: red on the left, blue on the right.
  NSImage source({2, 1});
  source.lockFocus();
  NSColor::colorWithSRGBRed(1, 0, 0, 1)->set();
  NSRectFill({{0, 0}, {1, 1}});
  NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
  NSRectFill({{1, 0}, {1, 1}});
  source.unlockFocus();

  NSImage scaled({8, 4});
  scaled.lockFocus();
  // NSZeroRect as the source rectangle selects the whole image. The scale is 4 both ways, and the
  // checks look at opposite corners, far from the middle where smoothing may mix red and blue.
  source.drawInRect({{0, 0}, {8, 4}}, NSZeroRect, NSCompositingOperationCopy, 1.0, true, nullptr);
  scaled.unlockFocus();
  EXPECT_TRUE(pixelIs(scaled, {0, 0}, kRed));
  EXPECT_TRUE(pixelIs(scaled, {7, 3}, kBlue));

  NSImage part({3, 3});
  part.lockFocus();
  // The source rectangle picks the right-hand, blue pixel and places it at (1, 1) in its own size.
  // Drawing the whole source there instead would give red at (1, 1) and blue at (2, 1).
  source.drawAtPoint({1, 1}, {{1, 0}, {1, 1}}, NSCompositingOperationSourceOver, 1.0);
  part.unlockFocus();
  EXPECT_TRUE(pixelIs(part, {1, 1}, kBlue));
  EXPECT_TRUE(pixelIs(part, {0, 1}, kClear));
  EXPECT_TRUE(pixelIs(part, {2, 1}, kClear));
}

TEST(DrawingLayerTest, CopyIsIndependentInContentAndSize) {
  auto original = solidImage({4, 4}, kRed);
  auto copy = original->copy();
  copy->lockFocus();
  NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
  NSRectFill({{0, 0}, {4, 4}});
  copy->unlockFocus();
  // Resizing only the copy checks that the size is not shared either. The copy was filled
  // completely, so (1, 1) is blue whichever pixel that point now falls on.
  copy->setSize({8, 8});
  EXPECT_TRUE(pixelIs(*original, {1, 1}, kRed));
  EXPECT_TRUE(pixelIs(*copy, {1, 1}, kBlue));
  EXPECT_TRUE(CGSizeEqualToSize(original->size(), {4, 4}));
}

TEST(DrawingLayerTest, PathsFillAndStrokeWithDefaultLineWidth) {
  NSImage image({20, 20});
  image.lockFocus();
  NSColor::colorWithSRGBRed(1, 0, 0, 1)->set();
  // The oval is a circle of radius 10 about (10, 10). The middle of pixel (0, 0) is about 13.4
  // away and stays clear; that of (10, 5) is about 4.5 away and is filled.
  NSBezierPath::bezierPathWithOvalInRect({{0, 0}, {20, 20}})->fill();
  NSBezierPath line;
  EXPECT_EQ(line.lineWidth(), 1.0);
  // A stroke lies half on each side of the path: this one covers the row 10 <= y < 11.
  line.moveToPoint({0, 10.5});
  line.lineToPoint({20, 10.5});
  NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
  line.stroke();
  image.unlockFocus();
  EXPECT_TRUE(pixelIs(image, {10, 5}, kRed));
  EXPECT_TRUE(pixelIs(image, {0, 0}, kClear));    // outside the oval
  EXPECT_TRUE(pixelIs(image, {10, 10}, kBlue));
  // Rows 9 and 11 pin the width down: a stroke 2 wide would run from 9.5 to 11.5 and tint both.
  EXPECT_TRUE(pixelIs(image, {10, 9}, kRed));
  EXPECT_TRUE(pixelIs(image, {10, 11}, kRed));
}

TEST(DrawingLayerTest, UndrawableSizesHaveNoBackingAndNeverCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN, infinite, negative and huge sides. 40000 x 1 has few pixels in all, so it is the length
  // of one side that rules it out.
  const CGSize sizes[] = {{nan, 10}, {10, inf}, {-1, 10}, {10, -0.5}, {1e6, 1e6}, {40000, 1}, {1e300, 1e300}};
  auto red = solidImage({2, 2}, kRed);
  for (CGSize size : sizes) {
    NSImage image(size);
    // Focus is still locked and unlocked in pairs on an image without pixels, and the fill, image
    // and path calls in between each get the bad size as well.
    image.lockFocus();
    NSColor::colorWithSRGBRed(1, 0, 0, 1)->set();
    NSRectFill({{0, 0}, size});
    red->drawInRect({{0, 0}, size}, NSZeroRect, NSCompositingOperationCopy, 1.0, true, nullptr);
    NSBezierPath::bezierPathWithOvalInRect({{0, 0}, size})->fill();
    image.unlockFocus();
    EXPECT_FALSE(image.hasBacking()) << size.width << " x " << size.height;
    EXPECT_EQ(image.pixelsWide() * image.pixelsHigh(), 0);
    auto copy = image.copy();
    EXPECT_FALSE(copy->hasBacking());
    // Drawing it elsewhere draws nothing.
    auto target = solidImage({2, 2}, kBlue);
    target->lockFocus();
    image.drawInRect({{0, 0}, {2, 2}}, NSZeroRect, NSCompositingOperationSourceOver, 1.0, true, nullptr);
    target->unlockFocus();
    EXPECT_TRUE(pixelIs(*target, {1, 1}, kBlue));
  }
  // The limit itself is still drawable.
  NSImage largest({static_cast<double>(NSImage::kMaximumPixelsPerSide), 1});
  largest.lockFocus();
  largest.unlockFocus();
  EXPECT_TRUE(largest.hasBacking());
}

TEST(DrawingLayerTest, ADrawThatCannotBeDoneIsSkippedAlone) {
  // The smallest positive double. Half of it rounds to 0, and 4 divided by it overflows to
  // infinity, so the two draws that use it ask for a scale of zero and an infinite one.
  const double tiny = 4.9e-324;
  const double far = 1e300;
  auto red = solidImage({2, 2}, kRed);
  auto degenerate = solidImage({2, 2}, kBlue);
  // The two pixels a side now span 1e-308 points: 2 / 1e-308 is 2e308, above the largest double of
  // about 1.8e308. Drawing the image in its own size therefore needs a scale whose inverse is not
  // finite.
  degenerate->setSize({1e-308, 1e-308});
  NSImage image({4, 4});
  image.lockFocus();
  // Scales that no finite transform holds, and places far beyond what pixels can show.
  red->drawInRect({{0, 0}, {tiny, tiny}}, NSZeroRect, NSCompositingOperationCopy, 1.0, true, nullptr);
  red->drawInRect({{0, 0}, {4, 4}}, {{0, 0}, {tiny, 1}}, NSCompositingOperationCopy, 1.0, true, nullptr);
  degenerate->drawAtPoint({0, 0}, NSZeroRect, NSCompositingOperationCopy, 1.0);
  // 2 x 1e300 is still a finite double, so a test for infinity or NaN alone does not catch these
  // rectangles.
  red->drawInRect({{-far, -far}, {2 * far, 2 * far}}, NSZeroRect, NSCompositingOperationSourceOver, 1.0, true,
                  nullptr);
  NSColor::colorWithSRGBRed(0, 0, 1, 1)->set();
  NSRectFill({{-far, -far}, {far, 2 * far}});
  NSFrameRectWithWidthUsingOperation({{-far, -far}, {2 * far, 2 * far}}, 1e299, NSCompositingOperationCopy);
  NSBezierPath::bezierPathWithOvalInRect({{-far, -far}, {2 * far, 2 * far}})->fill();
  // The drawing after them still lands.
  NSColor::colorWithSRGBRed(0, 1, 0, 1)->set();
  // Copy replaces whatever the earlier draws left, so the result at (2, 2) depends only on this
  // fill being carried out.
  NSRectFillUsingOperation({{1, 1}, {2, 2}}, NSCompositingOperationCopy);
  image.unlockFocus();
  EXPECT_TRUE(pixelIs(image, {2, 2}, {0, 255, 0, 255}));
}

TEST(DrawingLayerTest, PixelsUnderFarPointsOfAnEndlessImageAreAbsent) {
  // Pixels made for 4 x 4 points, then an endless size: a far point lies inside the
  // size but on no pixel.
  auto image = solidImage({4, 4}, kRed);
  image->setSize({std::numeric_limits<double>::infinity(), 4});
  // Converting a double this large to an integer is undefined in C++, so the range has to be
  // checked before the point becomes a pixel index.
  EXPECT_EQ(image->pixelAtPoint({1e300, 1}), std::nullopt);
  EXPECT_EQ(image->pixelAtPoint({std::numeric_limits<double>::max(), 1}), std::nullopt);
  EXPECT_TRUE(pixelIs(*image, {1, 1}, kRed));
}

TEST(DrawingLayerTest, FractionalSizesRoundThePixelsUp) {
  NSImage image({0.5, 2.25});
  image.lockFocus();
  image.unlockFocus();
  // Any part of a pixel counts as a whole one: 0.5 becomes 1 and 2.25 becomes 3. Zero stays zero,
  // as the empty image below shows.
  EXPECT_EQ(image.pixelsWide(), 1);
  EXPECT_EQ(image.pixelsHigh(), 3);
  NSImage empty({0, 0});
  empty.lockFocus();
  NSRectFill({{0, 0}, {1, 1}});
  empty.unlockFocus();
  EXPECT_EQ(empty.pixelsWide(), 0);
}

TEST(DrawingLayerTest, PNGRoundTripKeepsPixels) {
  zrkeel::testing::TemporaryDirectory dir;
  auto image = solidImage({3, 2}, {10, 200, 30, 255});
  image->lockFocus();
  NSColor::colorWithSRGBRed(0, 0, 1, 0.5)->set();
  // Copy stores the half-transparent blue as it is, with alpha 0.5 x 255 rounded to 128. Source
  // over would blend it into an opaque pixel and leave no transparency for the file to keep.
  NSRectFillUsingOperation({{2, 1}, {1, 1}}, NSCompositingOperationCopy);
  image->unlockFocus();
  ASSERT_TRUE(image->writeToPNGFile(dir.file("a.png")));
  auto read = NSImage::initWithContentsOfFile(dir.file("a.png"));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(CGSizeEqualToSize(read->size(), {3, 2}));
  EXPECT_TRUE(pixelIs(*read, {0, 0}, {10, 200, 30, 255}));
  // This pixel is in the upper right corner, so a file written or read upside down would fail
  // here, while (0, 0) could still pass.
  EXPECT_TRUE(pixelIs(*read, {2, 1}, {0, 0, 255, 128}));
  EXPECT_EQ(NSImage::initWithContentsOfFile(dir.file("missing.png")), nullptr);
  EXPECT_FALSE(image->writeToPNGFile(dir.file("no/such/folder/a.png")));
}

TEST(DrawingLayerTest, PNGWritesThatFailSayWhy) {
  zrkeel::testing::TemporaryDirectory dir;
  auto image = solidImage({3, 2}, {10, 200, 30, 255});
  struct Case {
    std::string path;
    int code;
  };
  // On Linux /dev/full opens normally and fails each write with ENOSPC, so that case tests errors
  // that come after the open. The other two paths cannot be opened for writing as files.
  const Case cases[] = {{"/dev/full", ENOSPC}, {dir.file("no/such/folder/a.png"), ENOENT}, {dir.path(), EISDIR}};
  for (const Case& c : cases) {
    // Declared inside the loop, so an error left by one case cannot satisfy the next.
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(image->writeToPNGFile(c.path, &error)) << c.path;
    ASSERT_NE(error, nullptr) << c.path;
    EXPECT_EQ(error->domain(), NSPOSIXErrorDomain);
    EXPECT_EQ(error->code(), c.code) << c.path;
    EXPECT_EQ(error->localizedDescription(), std::strerror(c.code));
  }
  std::shared_ptr<NSError> error;
  // An image without pixels fails for a reason of its own, not a system call's, so the error is in
  // the Cocoa domain and carries no errno.
  EXPECT_FALSE(NSImage(CGSize{0, 0}).writeToPNGFile(dir.file("empty.png"), &error));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
  EXPECT_EQ(error->code(), NSFileWriteUnknownError);
}

TEST(DrawingLayerTest, PNGFilesOfMorePixelsThanTheLimitAreRefusedFromTheirHeader) {
  zrkeel::testing::TemporaryDirectory dir;
  // Files of a few kilobytes each that declare a picture just over the limits.
  zrkeel::testing::writeBlackPNG(dir.file("count.png"), NSImage::kMaximumPixelsPerSide, 8193);
  // The width is exactly the limit for a side, which is drawable on its own (see the largest image
  // above), so it is not the width alone that gets this file refused.
  EXPECT_EQ(NSImage::initWithContentsOfFile(dir.file("count.png")), nullptr);
  // The same kind of file within the limits is read.
  zrkeel::testing::writeBlackPNG(dir.file("fits.png"), 300, 200);
  auto fits = NSImage::initWithContentsOfFile(dir.file("fits.png"));
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(fits->size(), (CGSize{300, 200}));
  EXPECT_TRUE(pixelIs(*fits, {150, 100}, {0, 0, 0, 255}));
}

}  // namespace
