#include "platform/iconservices/detail/IconRendering.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/detail/OwnedHandles.h"
#include "platform/detail/PNGHeader.h"
#include "platform/detail/PrivateModule.h"
#include "platform/detail/ThreadSafety.h"
#include "platform/iconservices/detail/SvgModule.h"

namespace zrkeel::platform::iconservices {

using coregraphics::ImageBacking;

namespace {

// The most pixels a theme's PNG may declare: sixteen times the largest icon sizes
// themes ship (512 x 512), so that no file costs more than a few megabytes to decode.
constexpr std::uint64_t kMaximumPNGPixels = 2048 * 2048;

// Draws the PNG scaled into the square, its aspect kept and centred; false when it
// cannot be read or declares more pixels than an icon needs.
bool drawPNG(cairo_t* cr, const std::string& path, int pixels) {
  FilePtr file(std::fopen(path.c_str(), "rbe"));
  if (!file) return false;
  const std::optional<PNGPixelSize> declared = pngPixelSize(file.get());
  file.reset();
  if (!declared || static_cast<std::uint64_t>(declared->wide) * declared->high > kMaximumPNGPixels) return false;
  CairoSurfacePtr owned(cairo_image_surface_create_from_png(path.c_str()));
  cairo_surface_t* png = owned.get();
  const int wide = cairo_image_surface_get_width(png), high = cairo_image_surface_get_height(png);
  const bool readable = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS && wide > 0 && high > 0;
  if (readable) {
    const double scale = std::min(static_cast<double>(pixels) / wide, static_cast<double>(pixels) / high);
    cairo_save(cr);
    cairo_translate(cr, (pixels - wide * scale) / 2.0, (pixels - high * scale) / 2.0);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), scale == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  return readable;
}

// Renders the SVG file into the square through the SVG module (SvgModule.h), loaded on
// the first SVG; without it no SVG file draws, and the icon comes from the theme's
// other files or the built-in drawing.
bool drawSVG(cairo_t* cr, const std::string& path, int pixels) {
  static const ModuleEntry module = loadModuleEntry(kSvgModuleName, kSvgModuleEntry);
  return module.address && reinterpret_cast<SvgIconDrawing>(module.address)(cr, path.c_str(), pixels);
}

// Whether any pixel of the surface shows something.
bool drewAnything(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
      if (row[x] >> 24) return true;
    }
  }
  return false;
}

void clear(cairo_t* cr) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Draws the first of the themes' files that can be drawn and shows something: a file
// that fails (truncated, not an image, beyond the bounds) or draws nothing at all gives
// way to the theme's next file, then to the next theme's. False when none would.
bool drawThemedIcon(cairo_t* cr, const ThemedIcon& icon, int pixels) {
  for (const ThemedIconFiles& theme : icon.themes) {
    for (const IconFile* file : iconFilesBySuitability(theme, pixels)) {
      const bool drawn = file->svg ? drawSVG(cr, file->path, pixels) : drawPNG(cr, file->path, pixels);
      if (drawn && drewAnything(cairo_get_target(cr))) return true;
      clear(cr);  // what a failed file drew before it failed
    }
  }
  return false;
}

void drawIcon(cairo_t* cr, const OpaqueIconRef& icon, int pixels);

void drawBacking(cairo_t* cr, const std::shared_ptr<ImageBacking>& backing, double x, double y) {
  if (!backing) return;
  cairo_set_source_surface(cr, backing->surface(), x, y);
  cairo_paint(cr);
}

void drawIcon(cairo_t* cr, const OpaqueIconRef& icon, int pixels) {
  if (icon.files || icon.fallback != BuiltInIcon::none) {
    if (!icon.files || !drawThemedIcon(cr, *icon.files, pixels)) drawBuiltInIcon(cr, icon.fallback, pixels);
    return;
  }
  if (icon.background) drawBacking(cr, renderedIconBacking(*icon.background, pixels), 0, 0);
  // The badge covers the lower-left quarter (cairo's rows run downwards).
  const int half = pixels / 2;
  if (icon.foreground && half > 0) drawBacking(cr, renderedIconBacking(*icon.foreground, half), 0, pixels - half);
}

// The backings of the icons drawn so far, by size and icon. Never destroyed, so that the
// backings outlive every image over them, even images that statics hold at exit.
struct RenderedIcons {
  Mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<ImageBacking>> backings ZR_GUARDED_BY(mutex);
};
RenderedIcons& renderedIcons() {
  static auto* icons = new RenderedIcons();
  return *icons;
}

// A pointer to a backing that lives as long as the process: it owns nothing, so
// copying it (every new image over an icon's pixels) touches no reference count.
std::shared_ptr<ImageBacking> lastingBacking(ImageBacking* backing) {
  return std::shared_ptr<ImageBacking>(std::shared_ptr<ImageBacking>(), backing);
}

}  // namespace

std::shared_ptr<ImageBacking> themedIconBacking(const ThemedIcon& icon, int pixels) {
  std::shared_ptr<ImageBacking> backing = ImageBacking::makeForSize(CGSize{double(pixels), double(pixels)});
  if (!backing || pixels <= 0) return nullptr;
  CairoPtr cr(cairo_create(backing->surface()));
  const bool drawn = drawThemedIcon(cr.get(), icon, pixels);
  cr.reset();
  return drawn ? backing : nullptr;
}

std::shared_ptr<ImageBacking> renderedIconBacking(const OpaqueIconRef& icon, int pixels) {
  const CGSize size{static_cast<CGFloat>(pixels), static_cast<CGFloat>(pixels)};
  int wide = 0, high = 0;
  if (pixels <= 0 || !coregraphics::backingPixelsForSize(size, &wide, &high)) return nullptr;
  const std::string key = std::to_string(pixels) + " " + icon.key;
  RenderedIcons& rendered = renderedIcons();
  {
    MutexLock lock(rendered.mutex);
    auto it = rendered.backings.find(key);
    if (it != rendered.backings.end()) return lastingBacking(it->second.get());
  }
  std::shared_ptr<ImageBacking> backing = ImageBacking::makeForSize(size);
  if (!backing) return nullptr;
  CairoPtr cr(cairo_create(backing->surface()));
  drawIcon(cr.get(), icon, pixels);
  cr.reset();
  cairo_surface_flush(backing->surface());
  backing->markReadOnly();
  MutexLock lock(rendered.mutex);
  return lastingBacking(rendered.backings.emplace(key, std::move(backing)).first->second.get());
}

}  // namespace zrkeel::platform::iconservices
