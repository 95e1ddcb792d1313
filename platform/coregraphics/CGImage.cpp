/*
 * Makes images that read a data provider's bytes in place, by wrapping them in a cairo image
 * surface without a copy. CGImageCreate refuses whatever cairo could not show as it stands, and
 * the resulting Impl holds both the surface and the provider whose bytes it points at. The
 * accessors read sizes from that backing, and the free functions add an answer for an absent
 * image.
 */
#include "zrkeel/platform/coregraphics/CGImage.h"

#include <climits>
#include <cstdint>

#include "platform/coregraphics/detail/CGImageImpl.h"

using zrkeel::platform::CairoSurfacePtr;
using zrkeel::platform::coregraphics::ImageBacking;

CGImage::CGImage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted where Impl is complete, as unique_ptr needs to delete it.
CGImage::~CGImage() = default;

// An image may have no backing; it then reports 0 for width, height and bytes per row.
std::size_t CGImage::width() const noexcept {
  return impl_->backing ? static_cast<std::size_t>(impl_->backing->pixelsWide()) : 0;
}

std::size_t CGImage::height() const noexcept {
  return impl_->backing ? static_cast<std::size_t>(impl_->backing->pixelsHigh()) : 0;
}

std::size_t CGImage::bytesPerRow() const noexcept {
  if (!impl_->backing) return 0;
  return static_cast<std::size_t>(cairo_image_surface_get_stride(impl_->backing->surface()));
}

CGBitmapInfo CGImage::bitmapInfo() const noexcept { return impl_->bitmapInfo; }

namespace {

// The cairo format that holds pixels of the bitmap info as they are, if there is one.
bool cairoFormatForBitmapInfo(CGBitmapInfo info, cairo_format_t* format) {
  // The whole value is compared, byte order included, so the same alpha setting with another byte
  // order or an extra bit finds no format.
  if (info == (kCGBitmapByteOrder32Host | kCGImageAlphaNoneSkipFirst)) {
    *format = CAIRO_FORMAT_RGB24;
    return true;
  }
  if (info == (kCGBitmapByteOrder32Host | kCGImageAlphaPremultipliedFirst)) {
    *format = CAIRO_FORMAT_ARGB32;
    return true;
  }
  return false;
}

}  // namespace

// Validates from the cheapest check to the span of the provider, then builds the surface and the
// Impl around it. Nothing is converted, so an unsupported layout gives null.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, const CGColorSpaceRef& space,
                         CGBitmapInfo bitmapInfo, const CGDataProviderRef& provider, const CGFloat* decode,
                         bool shouldInterpolate, CGColorRenderingIntent /*intent*/) {
  constexpr std::size_t kBytesPerPixel = 4;
  if (width == 0 || height == 0) return nullptr;
  if (width > kCGImageMaximumPixelsPerSide || height > kCGImageMaximumPixelsPerSide) return nullptr;
  if (bitsPerComponent != 8 || bitsPerPixel != 8 * kBytesPerPixel || decode) return nullptr;
  if (CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB) return nullptr;
  cairo_format_t format;
  if (!cairoFormatForBitmapInfo(bitmapInfo, &format)) return nullptr;
  // A width of 10 needs at least 40 bytes; 42 is refused as no multiple of 4. Past this point
  // bytesPerRow is above 0, so the division below is valid.
  if (bytesPerRow % kBytesPerPixel != 0 || bytesPerRow < width * kBytesPerPixel || bytesPerRow > INT_MAX) {
    return nullptr;
  }
  if (!provider || reinterpret_cast<std::uintptr_t>(provider->data()) % kBytesPerPixel != 0) return nullptr;
  // The bytes the image reads: every row but the last in full, and the last one's pixels.
  if (provider->size() / bytesPerRow < height - 1 ||
      provider->size() - (height - 1) * bytesPerRow < width * kBytesPerPixel) {
    // Dividing first keeps the subtraction from wrapping. For width 10, height 3 and 48 bytes per
    // row the need is 2 x 48 + 40 = 136 bytes: with 135 the division gives 2, which passes, but
    // only 39 bytes remain for the last row.
    return nullptr;
  }

  // The surface only ever serves as a source, so its bytes are never written.
  auto impl = std::make_unique<CGImage::Impl>();  // first: nothing to lose if it fails
  // Cairo's function takes a pointer to writable bytes, hence the cast.
  auto* bytes = static_cast<unsigned char*>(const_cast<void*>(provider->data()));
  CairoSurfacePtr surface(cairo_image_surface_create_for_data(
      bytes, format, static_cast<int>(width), static_cast<int>(height), static_cast<int>(bytesPerRow)));
  // A failed surface is an error object rather than null.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  impl->backing = std::make_shared<ImageBacking>(
      std::move(surface), CGSize{static_cast<CGFloat>(width), static_cast<CGFloat>(height)}, 1.0, 1.0);
  impl->backing->markReadOnly();
  impl->bitmapInfo = bitmapInfo;
  // Cairo does not own the bytes, so this reference keeps the provider from releasing them while
  // the image lives. It also tells CGContextDrawImage that they may change between draws.
  impl->provider = provider;
  impl->shouldInterpolate = shouldInterpolate;
  return std::make_shared<CGImage>(std::move(impl));
}

std::size_t CGImageGetWidth(const CGImageRef& image) noexcept { return image ? image->width() : 0; }
std::size_t CGImageGetHeight(const CGImageRef& image) noexcept { return image ? image->height() : 0; }
// The sample size is fixed, so any present image answers 8 here and 32 for a pixel.
std::size_t CGImageGetBitsPerComponent(const CGImageRef& image) noexcept {
  return image ? image->bitsPerComponent() : 0;
}
std::size_t CGImageGetBitsPerPixel(const CGImageRef& image) noexcept {
  return image ? image->bitsPerPixel() : 0;
}
std::size_t CGImageGetBytesPerRow(const CGImageRef& image) noexcept {
  return image ? image->bytesPerRow() : 0;
}
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image) noexcept { return image ? image->bitmapInfo() : 0; }
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image) noexcept {
  return image ? image->alphaInfo() : kCGImageAlphaNone;
}
CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image) noexcept {
  return image ? image->impl().provider : nullptr;
}
