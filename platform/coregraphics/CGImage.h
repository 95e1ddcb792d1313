#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "zrkeel/Export.h"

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

// An immutable bitmap image: a pixel count and the pixels, with no size in points.
// Pixels are 8-bit samples, four to a 32-bit pixel, alpha first and premultiplied, each
// pixel one native-endian 32-bit word. Nothing can draw into it; an NSImage made over it
// copies the pixels before it is drawn into.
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
  CGImageAlphaInfo alphaInfo() const noexcept { return kCGImageAlphaPremultipliedFirst; }

  Impl& impl() const noexcept { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

using CGImageRef = std::shared_ptr<CGImage>;

// The platform's accessors; 0 for an absent image.
ZR_EXPORT std::size_t CGImageGetWidth(const CGImageRef& image) noexcept;
ZR_EXPORT std::size_t CGImageGetHeight(const CGImageRef& image) noexcept;
ZR_EXPORT std::size_t CGImageGetBitsPerComponent(const CGImageRef& image) noexcept;
ZR_EXPORT std::size_t CGImageGetBitsPerPixel(const CGImageRef& image) noexcept;
ZR_EXPORT std::size_t CGImageGetBytesPerRow(const CGImageRef& image) noexcept;
// kCGImageAlphaNone for an absent image.
ZR_EXPORT CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image) noexcept;
