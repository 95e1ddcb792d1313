#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "zrkeel/platform/coregraphics/CGColorSpace.h"
#include "zrkeel/platform/coregraphics/CGDataProvider.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// The most pixels that the storage of an image holds, in all and on one side.
inline constexpr std::int64_t kCGImageMaximumPixelCount = std::int64_t{1} << 28;
inline constexpr std::int64_t kCGImageMaximumPixelsPerSide = 32767;

// How the alpha of a CGImage's pixels is stored.
enum CGImageAlphaInfo : unsigned {
  kCGImageAlphaNone = 0,
  kCGImageAlphaPremultipliedLast = 1,
  kCGImageAlphaPremultipliedFirst = 2,
  kCGImageAlphaLast = 3,
  kCGImageAlphaFirst = 4,
  kCGImageAlphaNoneSkipLast = 5,
  kCGImageAlphaNoneSkipFirst = 6,
  kCGImageAlphaOnly = 7,
};

// The layout of a pixel: an alpha setting (CGImageAlphaInfo) or'ed with a byte order.
using CGBitmapInfo = std::uint32_t;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 1 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Big = 3 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Host =
    std::endian::native == std::endian::little ? kCGBitmapByteOrder32Little : kCGBitmapByteOrder32Big;

enum CGColorRenderingIntent : int {
  kCGRenderingIntentDefault = 0,
  kCGRenderingIntentAbsoluteColorimetric,
  kCGRenderingIntentRelativeColorimetric,
  kCGRenderingIntentPerceptual,
  kCGRenderingIntentSaturation,
};

// An immutable bitmap image: a pixel count and the pixels, with no size in points.
// Pixels are 8-bit samples, four to a 32-bit pixel of the host's byte order, red, green
// and blue after alpha: premultiplied alpha in images taken from bitmaps
// (kCGImageAlphaPremultipliedFirst), alpha or an ignored byte in images made over a data
// provider by CGImageCreate. Nothing can draw into it; an NSImage made over it copies
// the pixels before it is drawn into.
class ZR_EXPORT CGImage {
 public:
  struct Impl;

  CGImage() = delete;
  explicit CGImage(std::unique_ptr<Impl> impl);
  ~CGImage();
  CGImage(const CGImage&) = delete;
  CGImage& operator=(const CGImage&) = delete;

  std::size_t width() const noexcept;
  std::size_t height() const noexcept;
  std::size_t bitsPerComponent() const noexcept { return 8; }
  std::size_t bitsPerPixel() const noexcept { return 32; }
  std::size_t bytesPerRow() const noexcept;
  CGBitmapInfo bitmapInfo() const noexcept;
  CGImageAlphaInfo alphaInfo() const noexcept {
    return static_cast<CGImageAlphaInfo>(bitmapInfo() & kCGBitmapAlphaInfoMask);
  }

  Impl& impl() const noexcept { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

using CGImageRef = std::shared_ptr<CGImage>;

// An image that reads the provider's bytes in place, without copying them: the first
// byte is the top row's first pixel, rows bytesPerRow apart. What it can show that way:
// 8 bits per component, 32 bits per pixel, an RGB colour space, the host byte order
// (kCGBitmapByteOrder32Host) with kCGImageAlphaNoneSkipFirst (the ignored byte is the
// most significant one) or kCGImageAlphaPremultipliedFirst, bytesPerRow a multiple of 4
// and at least 4 x width, data aligned to 4 bytes, and no decode array. The provider must
// span at least (height - 1) x bytesPerRow + 4 x width bytes, the bytes the image reads.
// Absent for anything else, and for a width or height of 0 or above
// kCGImageMaximumPixelsPerSide. The image holds the provider; the colour space serves
// only that check, and the rendering intent is not used.
ZR_EXPORT CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bitsPerPixel, std::size_t bytesPerRow,
                                   const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo,
                                   const CGDataProviderRef& provider, const CGFloat* decode,
                                   bool shouldInterpolate, CGColorRenderingIntent intent);

// The platform's accessors; 0 for an absent image.
ZR_EXPORT std::size_t CGImageGetWidth(const CGImageRef& image) noexcept;
ZR_EXPORT std::size_t CGImageGetHeight(const CGImageRef& image) noexcept;
ZR_EXPORT std::size_t CGImageGetBitsPerComponent(const CGImageRef& image) noexcept;
ZR_EXPORT std::size_t CGImageGetBitsPerPixel(const CGImageRef& image) noexcept;
ZR_EXPORT std::size_t CGImageGetBytesPerRow(const CGImageRef& image) noexcept;
ZR_EXPORT CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image) noexcept;
// kCGImageAlphaNone for an absent image.
ZR_EXPORT CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image) noexcept;
// The provider an image was made over; absent for images taken from bitmaps.
ZR_EXPORT CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image) noexcept;
