/*
 * Checks images by reading single pixels back, and makes the solid images and scratch folders such
 * tests need. samePixels compares pixel by pixel, and sameImage puts the null and size checks in
 * front of it.
 */
#include "tests/support/ImageTesting.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"

namespace zrkeel::testing {

::testing::AssertionResult pixelIs(const NSImage& image, CGPoint point, RGBA expected, int tolerance) {
  auto pixel = image.pixelAtPoint(point);
  if (!pixel) {
    return ::testing::AssertionFailure() << "no pixel at (" << point.x << ", " << point.y << ")";
  }
  auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
  if (near(pixel->red, expected.red) && near(pixel->green, expected.green) &&
      near(pixel->blue, expected.blue) && near(pixel->alpha, expected.alpha)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "pixel at (" << point.x << ", " << point.y << ") is " << *pixel << ", expected ("
         << expected.red << ", " << expected.green << ", " << expected.blue << ", " << expected.alpha << ")";
}

NSImagePixel pixelAt(const NSImage& image, CGPoint point) {
  auto pixel = image.pixelAtPoint(point);
  // Only records the failure; the test goes on with a default pixel.
  EXPECT_TRUE(pixel.has_value()) << "no pixel at (" << point.x << ", " << point.y << ")";
  return pixel.value_or(NSImagePixel{});
}

bool samePixels(const NSImage& a, const NSImage& b) {
  if (a.pixelsWide() != b.pixelsWide() || a.pixelsHigh() != b.pixelsHigh()) return false;
  for (std::int64_t y = 0; y < a.pixelsHigh(); ++y) {
    for (std::int64_t x = 0; x < a.pixelsWide(); ++x) {
      // Half a unit in from the corner, so that each point falls inside a pixel and not on an
      // edge.
      if (a.pixelAtPoint({x + 0.5, y + 0.5}) != b.pixelAtPoint({x + 0.5, y + 0.5})) return false;
    }
  }
  return true;
}

bool sameImage(const std::shared_ptr<NSImage>& a, const std::shared_ptr<NSImage>& b) {
  return a && b && CGSizeEqualToSize(a->size(), b->size()) && samePixels(*a, *b);
}

std::shared_ptr<NSImage> solidImage(CGSize size, RGBA c) {
  auto image = std::make_shared<NSImage>(size);
  image->lockFocus();
  // Bytes become components from 0 to 1: 255 gives 1.0 and 51 gives 0.2.
  NSColor::colorWithSRGBRed(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0)->set();
  // Copy replaces what is there, alpha included, so a translucent or clear colour is stored as
  // given instead of being blended.
  NSRectFillUsingOperation({{0, 0}, size}, NSCompositingOperationCopy);
  image->unlockFocus();
  return image;
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zrkeel-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has put the real name in place of the X's in pattern.
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // An exception leaving a destructor would end the program, so the form that reports through an
  // error code is used.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zrkeel::testing
