#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "zrkeel/platform/appkit/NSImage.h"

// Found by argument-dependent lookup for the platform type.
inline std::ostream& operator<<(std::ostream& out, const NSImagePixel& p) {
  return out << "(" << int(p.red) << ", " << int(p.green) << ", " << int(p.blue) << ", "
             << int(p.alpha) << ")";
}

// Pixel checks read back through the platform API.
namespace zrkeel::testing {

struct RGBA {
  int red, green, blue, alpha;
};

inline constexpr RGBA kRed{255, 0, 0, 255};
inline constexpr RGBA kGreen{0, 255, 0, 255};
inline constexpr RGBA kBlue{0, 0, 255, 255};
inline constexpr RGBA kWhite{255, 255, 255, 255};
inline constexpr RGBA kClear{0, 0, 0, 0};

// Whether the pixel under the point matches, each component within the tolerance.
::testing::AssertionResult pixelIs(const NSImage& image, CGPoint point, RGBA expected,
                                   int tolerance = 1);

// The pixel under the point, or a failed test when there is none.
NSImagePixel pixelAt(const NSImage& image, CGPoint point);

// Whether two images have the same pixel count and the same pixels.
bool samePixels(const NSImage& a, const NSImage& b);
// Whether both are images, of the same size and with the same pixels.
bool sameImage(const std::shared_ptr<NSImage>& a, const std::shared_ptr<NSImage>& b);

// An image of the size filled with an 8-bit sRGB colour (drawn with copy).
std::shared_ptr<NSImage> solidImage(CGSize size, RGBA color);

// A folder under the system's temporary folder, removed with the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace zrkeel::testing
