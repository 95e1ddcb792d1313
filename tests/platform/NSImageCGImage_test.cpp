// An image's pixels as a CGImage: shared until either side is drawn into.
#include <gtest/gtest.h>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/appkit/NSImage.h"
#include "tests/support/ImageTesting.h"

namespace {

using namespace zrkeel::testing;

void fill(NSImage& image, RGBA c) {
  image.lockFocus();
  NSColor::colorWithSRGBRed(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0)->set();
  NSRectFillUsingOperation({{0, 0}, image.size()}, NSCompositingOperationCopy);
  image.unlockFocus();
}

TEST(NSImageCGImageTest, TheCGImageKeepsThePixelsOfItsMoment) {
  auto image = solidImage({4, 3}, kRed);
  CGImageRef pixels = image->CGImageForProposedRect(nullptr, nullptr, nullptr);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(CGImageGetWidth(pixels), 4u);
  EXPECT_EQ(CGImageGetHeight(pixels), 3u);
  fill(*image, kBlue);

  auto again = NSImage::initWithCGImage(pixels, {4, 3});
  EXPECT_TRUE(pixelIs(*again, {1, 1}, kRed, 0));
  fill(*again, kGreen);  // drawing into an image over the CGImage leaves it alone
  EXPECT_TRUE(pixelIs(*NSImage::initWithCGImage(pixels, {4, 3}), {1, 1}, kRed, 0));
  EXPECT_TRUE(pixelIs(*image, {1, 1}, kBlue, 0));

  // Shared pixels are handed on as they are.
  CGImageRef shared = NSImage::initWithCGImage(pixels, {4, 3})->CGImageForProposedRect(nullptr, nullptr, nullptr);
  EXPECT_TRUE(pixelIs(*NSImage::initWithCGImage(shared, {4, 3}), {1, 1}, kRed, 0));
}

TEST(NSImageCGImageTest, AnImageWithoutPixelsHasNoCGImage) {
  EXPECT_EQ(NSImage(CGSize{4, 4}).CGImageForProposedRect(nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
