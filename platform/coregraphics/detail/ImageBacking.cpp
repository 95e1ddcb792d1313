/*
 * Allocates and copies the pixel stores behind images. A size in points first goes through
 * backingPixelsForSize, which rounds it to whole pixels or refuses it; makeForSize then allocates
 * at scale 1. deepCopy gives a writer its own pixels when a backing is shared. A surface that
 * cairo could not create is turned into null here, so callers test one pointer.
 */
#include "platform/coregraphics/detail/ImageBacking.h"

#include <cmath>
#include <cstring>

#include "zrkeel/platform/coregraphics/CGImage.h"

namespace zrkeel::platform::coregraphics {

ImageBacking::ImageBacking(CairoSurfacePtr surface, CGSize pointSize, double scaleX, double scaleY)
    : surface_(std::move(surface)), pointSize_(pointSize), scaleX_(scaleX), scaleY_(scaleY) {}

int ImageBacking::pixelsWide() const noexcept { return cairo_image_surface_get_width(surface_.get()); }
int ImageBacking::pixelsHigh() const noexcept { return cairo_image_surface_get_height(surface_.get()); }

// The outputs are written only on success. A zero size is accepted and gives zero pixels.
bool backingPixelsForSize(CGSize size, int* wide, int* high) noexcept {
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return false;
  if (size.width < 0.0 || size.height < 0.0) return false;
  // Sizes a rounding error above a whole number do not get an extra column or row.
  constexpr double kTolerance = 1e-7;
  // 100.00000005 stays at 100 pixels, while 100.2 becomes 101.
  double w = std::ceil(size.width - kTolerance);
  double h = std::ceil(size.height - kTolerance);
  if (w < 0.0) w = 0.0;
  if (h < 0.0) h = 0.0;
  if (w > kCGImageMaximumPixelsPerSide || h > kCGImageMaximumPixelsPerSide) return false;
  // The product is formed in double, before the counts become ints, so it cannot wrap round and
  // pass the limit.
  if (w * h > static_cast<double>(kCGImageMaximumPixelCount)) return false;
  *wide = static_cast<int>(w);
  *high = static_cast<int>(h);
  return true;
}

std::shared_ptr<ImageBacking> ImageBacking::makeForSize(CGSize size) {
  int wide = 0, high = 0;
  if (!backingPixelsForSize(size, &wide, &high)) return nullptr;
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wide, high));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // The backing keeps the unrounded size: 10.5 points wide stays 10.5 over 11 pixels.
  return std::make_shared<ImageBacking>(std::move(surface), size, 1.0, 1.0);
}

std::shared_ptr<ImageBacking> ImageBacking::deepCopy() const {
  // Pending drawing has to reach memory before the bytes are read directly below.
  cairo_surface_flush(surface_.get());
  int wide = pixelsWide(), high = pixelsHigh();
  CairoSurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wide, high));
  if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Copying raw RGB24 rows would take their unused byte for alpha, so cairo converts the pixels
  // instead.
  if (cairo_image_surface_get_format(surface_.get()) != CAIRO_FORMAT_ARGB32) {
    // Pixels without alpha (over a data provider's bytes) come out opaque.
    CairoPtr cr(cairo_create(copy.get()));
    cairo_set_source_surface(cr.get(), surface_.get(), 0, 0);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    cr.reset();
    return std::make_shared<ImageBacking>(std::move(copy), pointSize_, scaleX_, scaleY_);
  }
  const unsigned char* from = cairo_image_surface_get_data(surface_.get());
  unsigned char* to = cairo_image_surface_get_data(copy.get());
  int fromStride = cairo_image_surface_get_stride(surface_.get());
  int toStride = cairo_image_surface_get_stride(copy.get());
  if (from && to) {
    // The strides may differ, so rows are copied one at a time, and only the visible four bytes
    // per pixel, without the padding.
    for (int row = 0; row < high; ++row) {
      std::memcpy(to + static_cast<size_t>(row) * toStride, from + static_cast<size_t>(row) * fromStride,
                  static_cast<size_t>(wide) * 4);
    }
  }
  // The rows were written without cairo's knowledge; it must be told before it uses the surface
  // again.
  cairo_surface_mark_dirty(copy.get());
  return std::make_shared<ImageBacking>(std::move(copy), pointSize_, scaleX_, scaleY_);
}

}  // namespace zrkeel::platform::coregraphics
