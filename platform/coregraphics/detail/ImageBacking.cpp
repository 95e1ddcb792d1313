#include "platform/coregraphics/detail/ImageBacking.h"

#include <cmath>
#include <cstring>

#include "zrkeel/platform/coregraphics/CGImage.h"

namespace zrkeel::platform::coregraphics {

ImageBacking::ImageBacking(cairo_surface_t* surface, CGSize pointSize, double scaleX, double scaleY)
    : surface_(surface), pointSize_(pointSize), scaleX_(scaleX), scaleY_(scaleY) {}

ImageBacking::~ImageBacking() { cairo_surface_destroy(surface_); }

std::shared_ptr<ImageBacking> ImageBacking::adopt(cairo_surface_t* surface, CGSize pointSize, double scaleX,
                                                  double scaleY) {
  try {
    return std::make_shared<ImageBacking>(surface, pointSize, scaleX, scaleY);
  } catch (...) {
    cairo_surface_destroy(surface);
    throw;
  }
}

int ImageBacking::pixelsWide() const noexcept { return cairo_image_surface_get_width(surface_); }
int ImageBacking::pixelsHigh() const noexcept { return cairo_image_surface_get_height(surface_); }

bool backingPixelsForSize(CGSize size, int* wide, int* high) noexcept {
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return false;
  if (size.width < 0.0 || size.height < 0.0) return false;
  // Sizes a rounding error above a whole number do not get an extra column or row.
  constexpr double kTolerance = 1e-7;
  double w = std::ceil(size.width - kTolerance);
  double h = std::ceil(size.height - kTolerance);
  if (w < 0.0) w = 0.0;
  if (h < 0.0) h = 0.0;
  if (w > kCGImageMaximumPixelsPerSide || h > kCGImageMaximumPixelsPerSide) return false;
  if (w * h > static_cast<double>(kCGImageMaximumPixelCount)) return false;
  *wide = static_cast<int>(w);
  *high = static_cast<int>(h);
  return true;
}

std::shared_ptr<ImageBacking> ImageBacking::makeForSize(CGSize size) {
  int wide = 0, high = 0;
  if (!backingPixelsForSize(size, &wide, &high)) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wide, high);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return adopt(surface, size, 1.0, 1.0);
}

std::shared_ptr<ImageBacking> ImageBacking::deepCopy() const {
  cairo_surface_flush(surface_);
  int wide = pixelsWide(), high = pixelsHigh();
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wide, high);
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    return nullptr;
  }
  if (cairo_image_surface_get_format(surface_) != CAIRO_FORMAT_ARGB32) {
    // Pixels without alpha (over a data provider's bytes) come out opaque.
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return adopt(copy, pointSize_, scaleX_, scaleY_);
  }
  const unsigned char* from = cairo_image_surface_get_data(surface_);
  unsigned char* to = cairo_image_surface_get_data(copy);
  int fromStride = cairo_image_surface_get_stride(surface_);
  int toStride = cairo_image_surface_get_stride(copy);
  if (from && to) {
    for (int row = 0; row < high; ++row) {
      std::memcpy(to + static_cast<size_t>(row) * toStride, from + static_cast<size_t>(row) * fromStride,
                  static_cast<size_t>(wide) * 4);
    }
  }
  cairo_surface_mark_dirty(copy);
  return adopt(copy, pointSize_, scaleX_, scaleY_);
}

}  // namespace zrkeel::platform::coregraphics
