#include "platform/coregraphics/detail/OwnedSurface.h"

#include <cstdlib>

namespace zrkeel::platform::coregraphics {
namespace {
const cairo_user_data_key_t kOwnedPixels{};
}  // namespace

cairo_surface_t* surfaceWithOwnedPixels(cairo_format_t format, int wide, int high, int stride) {
  void* pixels = std::calloc(static_cast<std::size_t>(stride), static_cast<std::size_t>(high));
  if (!pixels) return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), format, wide, high, stride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kOwnedPixels, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    std::free(pixels);
    return nullptr;
  }
  return surface;
}

}  // namespace zrkeel::platform::coregraphics
