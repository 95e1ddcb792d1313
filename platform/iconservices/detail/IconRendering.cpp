#include "platform/iconservices/detail/IconRendering.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zrkeel::platform::iconservices {

using coregraphics::ImageBacking;

namespace {

// Draws the PNG scaled into the square, its aspect kept and centred.
void drawPNG(cairo_t* cr, const std::string& path, int pixels) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  const int wide = cairo_image_surface_get_width(png), high = cairo_image_surface_get_height(png);
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS && wide > 0 && high > 0) {
    const double scale = std::min(static_cast<double>(pixels) / wide, static_cast<double>(pixels) / high);
    cairo_save(cr);
    cairo_translate(cr, (pixels - wide * scale) / 2.0, (pixels - high * scale) / 2.0);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), scale == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(png);
}

// Renders the SVG document into the square at that size, its aspect kept and centred.
void drawSVG(cairo_t* cr, const std::string& path, int pixels) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle) {
    if (error) g_error_free(error);
    return;
  }
  const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(pixels), static_cast<double>(pixels)};
  if (!rsvg_handle_render_document(handle, cr, &viewport, &error) && error) g_error_free(error);
  g_object_unref(handle);
}

void drawIcon(cairo_t* cr, const OpaqueIconRef& icon, int pixels);

void drawBacking(cairo_t* cr, const std::shared_ptr<ImageBacking>& backing, double x, double y) {
  if (!backing) return;
  cairo_set_source_surface(cr, backing->surface(), x, y);
  cairo_paint(cr);
}

void drawIcon(cairo_t* cr, const OpaqueIconRef& icon, int pixels) {
  if (icon.files) {
    if (const IconFile* file = bestIconFileForSize(*icon.files, pixels)) {
      if (file->svg) {
        drawSVG(cr, file->path, pixels);
      } else {
        drawPNG(cr, file->path, pixels);
      }
    }
    return;
  }
  if (icon.background) drawBacking(cr, renderedIconBacking(*icon.background, pixels), 0, 0);
  // The badge covers the lower-left quarter (cairo's rows run downwards).
  const int half = pixels / 2;
  if (icon.foreground && half > 0) drawBacking(cr, renderedIconBacking(*icon.foreground, half), 0, pixels - half);
}

std::mutex renderedMutex;
// Never destroyed, so that the backings outlive every image over them, even images
// that statics hold at exit.
std::unordered_map<std::string, std::shared_ptr<ImageBacking>>& renderedIcons() {
  static auto* icons = new std::unordered_map<std::string, std::shared_ptr<ImageBacking>>();
  return *icons;
}

// A pointer to a backing that lives as long as the process: it owns nothing, so
// copying it (every new image over an icon's pixels) touches no reference count.
std::shared_ptr<ImageBacking> lastingBacking(ImageBacking* backing) {
  return std::shared_ptr<ImageBacking>(std::shared_ptr<ImageBacking>(), backing);
}

}  // namespace

std::shared_ptr<ImageBacking> renderedIconBacking(const OpaqueIconRef& icon, int pixels) {
  const CGSize size{static_cast<CGFloat>(pixels), static_cast<CGFloat>(pixels)};
  int wide = 0, high = 0;
  if (pixels <= 0 || !coregraphics::backingPixelsForSize(size, &wide, &high)) return nullptr;
  const std::string key = std::to_string(pixels) + " " + icon.key;
  {
    std::lock_guard<std::mutex> lock(renderedMutex);
    auto it = renderedIcons().find(key);
    if (it != renderedIcons().end()) return lastingBacking(it->second.get());
  }
  std::shared_ptr<ImageBacking> backing = ImageBacking::makeForSize(size);
  if (!backing) return nullptr;
  cairo_t* cr = cairo_create(backing->surface());
  drawIcon(cr, icon, pixels);
  cairo_destroy(cr);
  cairo_surface_flush(backing->surface());
  backing->markReadOnly();
  std::lock_guard<std::mutex> lock(renderedMutex);
  return lastingBacking(renderedIcons().emplace(key, std::move(backing)).first->second.get());
}

}  // namespace zrkeel::platform::iconservices
