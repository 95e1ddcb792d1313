/*
 * Makes an image surface with a row length the caller picks, by allocating the pixels here and
 * tying their release to the surface through cairo's user data.
 */
#include "platform/coregraphics/detail/OwnedSurface.h"

#include <cstdlib>

namespace zrkeel::platform::coregraphics {
namespace {
// Cairo tells user data apart by the key's address; its contents play no part.
const cairo_user_data_key_t kOwnedPixels{};
}  // namespace

CairoSurfacePtr surfaceWithOwnedPixels(cairo_format_t format, int wide, int high, int stride) {
  MallocPtr<unsigned char> pixels(
      static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(stride), static_cast<std::size_t>(high))));
  if (!pixels) return nullptr;
  CairoSurfacePtr surface(cairo_image_surface_create_for_data(pixels.get(), format, wide, high, stride));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface.get(), &kOwnedPixels, pixels.get(), release::mallocBlock) !=
          CAIRO_STATUS_SUCCESS) {
    return nullptr;  // the surface goes before the pixels it was drawing into
  }
  // Keeping ownership here as well would free the block twice.
  pixels.release();  // the surface's now
  return surface;
}

}  // namespace zrkeel::platform::coregraphics
