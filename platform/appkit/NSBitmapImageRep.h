#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "zrkeel/platform/coregraphics/CGImage.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// Names of colour spaces of bitmaps.
inline constexpr char NSCalibratedRGBColorSpace[] = "NSCalibratedRGBColorSpace";
inline constexpr char NSDeviceRGBColorSpace[] = "NSDeviceRGBColorSpace";

// How the samples of a bitmap's pixel are laid out, as bits: 0 is alpha last,
// premultiplied, integer samples.
enum NSBitmapFormat : NSUInteger {
  NSBitmapFormatAlphaFirst = 1 << 0,
  NSBitmapFormatAlphaNonpremultiplied = 1 << 1,
  NSBitmapFormatFloatingPointSamples = 1 << 2,
};

namespace zrkeel::platform::coregraphics {
class ImageBacking;
}

// A bitmap of an exact pixel count with a size in points, which may differ from it
// (about pixelsWide / width pixels to the point). Its pixels start fully transparent;
// a context made with NSGraphicsContext::graphicsContextWithBitmapImageRep draws into
// them.
class ZR_EXPORT NSBitmapImageRep {
 public:
  NSBitmapImageRep() = delete;
  NSBitmapImageRep(const NSBitmapImageRep&) = delete;
  NSBitmapImageRep& operator=(const NSBitmapImageRep&) = delete;
  ~NSBitmapImageRep();

  // A bitmap that allocates its own pixels (planes null, or a first plane of null).
  // What it can hold: 8 bits per sample, 4 samples per pixel with alpha, the samples of
  // a pixel together (not planar), an RGB space (NSCalibratedRGBColorSpace or
  // NSDeviceRGBColorSpace), alpha first or last, premultiplied or not, integer samples.
  // bytesPerRow 0 and bitsPerPixel 0 are worked out (4 x pixelsWide and 32); a
  // bytesPerRow given must be a multiple of 4 and at least 4 x pixelsWide, a
  // bitsPerPixel given must be 32. Absent for anything else, for a pixel count of 0 or
  // less on either side, for more than NSImage::kMaximumPixelCount pixels (or
  // NSImage::kMaximumPixelsPerSide on a side), and when the memory cannot be had.
  // The size in points starts as the pixel count.
  static std::shared_ptr<NSBitmapImageRep> initWithBitmapDataPlanes(
      unsigned char** planes, NSInteger pixelsWide, NSInteger pixelsHigh, NSInteger bitsPerSample,
      NSInteger samplesPerPixel, bool hasAlpha, bool isPlanar, std::string_view colorSpaceName,
      NSBitmapFormat bitmapFormat, NSInteger bytesPerRow, NSInteger bitsPerPixel);

  NSInteger pixelsWide() const noexcept;
  NSInteger pixelsHigh() const noexcept;
  NSInteger bitsPerSample() const noexcept { return 8; }
  NSInteger samplesPerPixel() const noexcept { return 4; }
  NSInteger bitsPerPixel() const noexcept { return 32; }
  NSInteger bytesPerRow() const noexcept;
  bool hasAlpha() const noexcept { return true; }
  bool isPlanar() const noexcept { return false; }
  NSBitmapFormat bitmapFormat() const noexcept { return format_; }
  const std::string& colorSpaceName() const noexcept { return colorSpaceName_; }

  // The size in points that the pixels span; any value is kept, but only a finite,
  // positive size can be drawn into.
  CGSize size() const noexcept { return size_; }
  void setSize(CGSize size) noexcept { size_ = size; }

  // The samples of the pixel in column x and row y (row 0 at the top), in the bitmap's
  // order (alpha first or last) and its premultiplication, each 0...255. False, and
  // nothing written, outside the bitmap.
  bool getPixel(NSUInteger samples[4], NSInteger x, NSInteger y) const noexcept;

  // The pixels as an immutable image, as they are now: later drawing into the bitmap
  // does not change it. Absent when the memory cannot be had.
  std::shared_ptr<::CGImage> CGImage() const;

 private:
  friend class NSGraphicsContext;

  // The pixels to draw into: first stops sharing them with images taken from the
  // bitmap (copying them, row length kept). Null when the memory cannot be had.
  std::shared_ptr<zrkeel::platform::coregraphics::ImageBacking> writableBacking();
  NSBitmapImageRep(std::shared_ptr<zrkeel::platform::coregraphics::ImageBacking> backing, NSBitmapFormat format,
                   std::string colorSpaceName);

  mutable std::shared_ptr<zrkeel::platform::coregraphics::ImageBacking> backing_;
  NSBitmapFormat format_;
  std::string colorSpaceName_;
  CGSize size_;
};
