/*
 * Creates 32-bit bitmaps that own their pixels, reads single pixels and hands the bitmap out as an
 * image, copying only when needed. CGImage marks the backing read-only and shares it;
 * writableBacking swaps a read-only backing for a copy, so code about to draw must ask it for the
 * backing each time instead of keeping an earlier one. The pixels are stored as premultiplied
 * ARGB32 whatever the format says; getPixel converts them to the format's order and alpha on
 * reading.
 */
#include "zrkeel/platform/appkit/NSBitmapImageRep.h"

#include <cairo.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "zrkeel/platform/appkit/NSImage.h"
#include "platform/appkit/detail/ImageImpl.h"
#include "platform/coregraphics/detail/CGImageImpl.h"
#include "platform/coregraphics/detail/OwnedSurface.h"

using zrkeel::platform::CairoSurfacePtr;
using zrkeel::platform::coregraphics::ImageBacking;

namespace {

// ARGB32 pixels with the caller's row length.
CairoSurfacePtr surfaceWithStride(int wide, int high, int stride) {
  return zrkeel::platform::coregraphics::surfaceWithOwnedPixels(CAIRO_FORMAT_ARGB32, wide, high, stride);
}

}  // namespace

NSBitmapImageRep::NSBitmapImageRep(std::shared_ptr<ImageBacking> backing, NSBitmapFormat format,
                                   std::string colorSpaceName)
    : backing_(std::move(backing)), format_(format), colorSpaceName_(std::move(colorSpaceName)) {
  // Reads the member, since the parameter has been moved from; a null backing is not allowed.
  size_ = {static_cast<CGFloat>(backing_->pixelsWide()), static_cast<CGFloat>(backing_->pixelsHigh())};
}

NSBitmapImageRep::~NSBitmapImageRep() = default;

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::initWithBitmapDataPlanes(
    unsigned char** planes, NSInteger pixelsWide, NSInteger pixelsHigh, NSInteger bitsPerSample,
    NSInteger samplesPerPixel, bool hasAlpha, bool isPlanar, std::string_view colorSpaceName,
    NSBitmapFormat bitmapFormat, NSInteger bytesPerRow, NSInteger bitsPerPixel) {
  if (planes && planes[0]) return nullptr;  // only bitmaps that own their pixels
  if (pixelsWide < 1 || pixelsHigh < 1) return nullptr;
  // Each side is limited before the two are multiplied below, so huge arguments do not reach the
  // product.
  if (pixelsWide > NSImage::kMaximumPixelsPerSide || pixelsHigh > NSImage::kMaximumPixelsPerSide) {
    return nullptr;
  }
  if (pixelsWide * pixelsHigh > NSImage::kMaximumPixelCount) return nullptr;
  if (bitsPerSample != 8 || samplesPerPixel != 4 || !hasAlpha || isPlanar) return nullptr;
  if (colorSpaceName != NSCalibratedRGBColorSpace && colorSpaceName != NSDeviceRGBColorSpace) {
    return nullptr;
  }
  // A flag outside these two makes the request fail instead of being ignored.
  constexpr NSUInteger kSupportedFormat = NSBitmapFormatAlphaFirst | NSBitmapFormatAlphaNonpremultiplied;
  if ((bitmapFormat & ~kSupportedFormat) != 0) return nullptr;
  if (bitsPerPixel != 0 && bitsPerPixel != 32) return nullptr;
  // At 4 bytes a pixel a width of 10 needs 40 bytes, which 0 also selects. 48 is accepted as
  // padded rows, 42 is refused because it is not a multiple of 4. Padding counts towards the pixel
  // limit: 10 rows of 48 bytes count as 120 pixels.
  const NSInteger minimumRow = 4 * pixelsWide;
  if (bytesPerRow == 0) bytesPerRow = minimumRow;
  // The row length is the caller's to choose, but never beyond the pixel limit's memory.
  if (bytesPerRow < minimumRow || bytesPerRow % 4 != 0 || bytesPerRow > INT_MAX ||
      bytesPerRow / 4 * pixelsHigh > NSImage::kMaximumPixelCount) {
    return nullptr;
  }

  const int wide = static_cast<int>(pixelsWide), high = static_cast<int>(pixelsHigh);
  CairoSurfacePtr surface;
  // cairo_image_surface_create picks the row length itself, so it serves only when the requested
  // length is the one it would pick.
  if (bytesPerRow == cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, wide)) {
    surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wide, high));
    // On failure cairo returns an error surface, not null; the reset lets one null test cover both
    // branches.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) surface.reset();
  } else {
    surface = surfaceWithStride(wide, high, static_cast<int>(bytesPerRow));
  }
  if (!surface) return nullptr;
  auto backing = std::make_shared<ImageBacking>(
      std::move(surface), CGSize{static_cast<CGFloat>(wide), static_cast<CGFloat>(high)}, 1.0, 1.0);
  return std::shared_ptr<NSBitmapImageRep>(
      new NSBitmapImageRep(std::move(backing), bitmapFormat, std::string(colorSpaceName)));
}

NSInteger NSBitmapImageRep::pixelsWide() const noexcept { return backing_->pixelsWide(); }
NSInteger NSBitmapImageRep::pixelsHigh() const noexcept { return backing_->pixelsHigh(); }
NSInteger NSBitmapImageRep::bytesPerRow() const noexcept {
  return cairo_image_surface_get_stride(backing_->surface());
}

bool NSBitmapImageRep::getPixel(NSUInteger samples[4], NSInteger x, NSInteger y) const noexcept {
  if (x < 0 || y < 0 || x >= pixelsWide() || y >= pixelsHigh()) return false;
  cairo_surface_t* surface = backing_->surface();
  // Finishes pending drawing, so that the bytes read directly are up to date.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data) return false;
  std::uint32_t argb;
  // Cairo stores a pixel as a native-endian 32-bit number, so copied whole it has alpha in the top
  // byte on any machine; memcpy also avoids an aliasing cast.
  std::memcpy(&argb, data + y * cairo_image_surface_get_stride(surface) + x * 4, 4);
  NSUInteger a = argb >> 24;
  NSUInteger rgb[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
  if (format_ & NSBitmapFormatAlphaNonpremultiplied) {
    // Undoes the premultiplication, rounding to nearest: a stored 64 at alpha 128 gives (16320 +
    // 64) / 128 = 128. Zero alpha is answered with 0, which avoids dividing by zero.
    for (auto& c : rgb) c = a == 0 ? 0 : (c * 255 + a / 2) / a;
  }
  const bool alphaFirst = format_ & NSBitmapFormatAlphaFirst;
  int i = 0;
  if (alphaFirst) samples[i++] = a;
  for (NSUInteger c : rgb) samples[i++] = c;
  if (!alphaFirst) samples[i] = a;
  return true;
}

std::shared_ptr<::CGImage> NSBitmapImageRep::CGImage() const {
  std::shared_ptr<ImageBacking> pixels;
  if (backing_->isReadOnly()) {
    pixels = backing_;  // already shared with an earlier image, unchanged since
  } else if (cairo_surface_get_reference_count(backing_->surface()) == 1) {
    // No context draws into the pixels now: share them, and copy them before the next
    // context is made for the bitmap.
    backing_->markReadOnly();
    pixels = backing_;
  } else {
    // A live context holds a reference to the surface and may go on drawing, so the image gets its
    // own copy and the bitmap's backing stays writable.
    pixels = backing_->deepCopy();
    if (!pixels) return nullptr;
    pixels->markReadOnly();
  }
  auto impl = std::make_unique<::CGImage::Impl>();
  impl->backing = std::move(pixels);
  return std::make_shared<::CGImage>(std::move(impl));
}

// Returns null if the copy cannot be allocated; the bitmap then keeps its shared pixels unchanged.
std::shared_ptr<ImageBacking> NSBitmapImageRep::writableBacking() {
  if (backing_->isReadOnly()) {
    cairo_surface_t* from = backing_->surface();
    cairo_surface_flush(from);
    const int wide = backing_->pixelsWide(), high = backing_->pixelsHigh();
    // Keeping the row length leaves bytesPerRow unchanged and lets one memcpy move all rows,
    // padding included.
    const int stride = cairo_image_surface_get_stride(from);
    CairoSurfacePtr copy = surfaceWithStride(wide, high, stride);
    if (!copy) return nullptr;
    const unsigned char* pixels = cairo_image_surface_get_data(from);
    if (pixels) std::memcpy(cairo_image_surface_get_data(copy.get()), pixels, static_cast<size_t>(stride) * high);
    // The bytes were written without cairo's knowledge, so it must be told before it uses the
    // surface.
    cairo_surface_mark_dirty(copy.get());
    // Only this bitmap moves to the copy; images made earlier hold the old backing and keep their
    // pixels.
    backing_ = std::make_shared<ImageBacking>(std::move(copy), backing_->pointSize(), 1.0, 1.0);
  }
  return backing_;
}
