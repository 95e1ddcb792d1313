// An initials avatar served from the named-image registry beside a plain map lookup,
// drawn afresh through the library, and drawn by a minimal cairo + Pango program (the
// backend alone).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "zrkeel/platform/appkit/NSFont.h"
#include "platform/appkit/detail/ImageImpl.h"
#include "zrkeel/InitialsAvatar.h"

namespace {

constexpr CGSize kSize{64, 64};

void BM_AvatarFromRegistry(benchmark::State& state) {
  InitialsAvatar::imageWithInitialsFromText("Anna Smith", kSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(InitialsAvatar::imageWithInitialsFromText("Anna Smith", kSize));
  }
}
BENCHMARK(BM_AvatarFromRegistry);

// The peer of a registry hit: a map from names to images, the name built on every call
// from the initials and the size, as a cache of one's own would.
void BM_AvatarFromMapPeer(benchmark::State& state) {
  auto registered = InitialsAvatar::imageWithInitialsFromText("Anna Smith", kSize);
  std::unordered_map<std::string, std::shared_ptr<NSImage>> cache{{"AS-{64, 64}", registered}};
  const std::string initials = "AS";
  const int wide = static_cast<int>(kSize.width), high = static_cast<int>(kSize.height);
  auto lookUp = [&] {
    const std::string name = initials + "-{" + std::to_string(wide) + ", " + std::to_string(high) + "}";
    auto it = cache.find(name);
    return it == cache.end() ? nullptr : it->second;
  };
  if (lookUp() != registered || registered->name() != "AS-{64, 64}") state.SkipWithError("the map differs");
  for (auto _ : state) benchmark::DoNotOptimize(lookUp());
}
BENCHMARK(BM_AvatarFromMapPeer);

void BM_AvatarDrawnAfresh(benchmark::State& state) {
  for (auto _ : state) {
    auto image = InitialsAvatar::imageWithInitialsFromText("Anna Smith", kSize);
    benchmark::DoNotOptimize(image);
    NSImage::setName(image, std::nullopt);  // so that the next request misses again
  }
}
BENCHMARK(BM_AvatarDrawnAfresh);

// The same picture straight from the backends, pixel for pixel: a surface, a
// dark-grey fill, "AS" in the system font at 32 pixels with the library's text options
// (grey antialiasing, no hinting), centred by its logical size.
struct CairoPangoAvatar {
  PangoFontDescription* font;
  cairo_font_options_t* options;

  CairoPangoAvatar() : font(pango_font_description_new()), options(cairo_font_options_create()) {
    pango_font_description_set_family(font, NSFont::systemFontOfSize(32)->familyName().c_str());
    pango_font_description_set_absolute_size(font, 32 * PANGO_SCALE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  }
  ~CairoPangoAvatar() {
    pango_font_description_free(font);
    cairo_font_options_destroy(options);
  }

  cairo_surface_t* draw() const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1.0 / 3, 1.0 / 3, 1.0 / 3);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    pango_layout_context_changed(layout);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "AS", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double w = double(logical.width) / PANGO_SCALE, h = double(logical.height) / PANGO_SCALE;
    cairo_move_to(cr, (64 - w) * 0.5 - double(logical.x) / PANGO_SCALE, (64 - h) * 0.5 - double(logical.y) / PANGO_SCALE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
  }
};

// Whether the avatar's pixels are the surface's, byte for byte.
bool samePixels(const NSImage& image, cairo_surface_t* surface) {
  cairo_surface_t* own = image.impl().backing ? image.impl().backing->surface() : nullptr;
  if (!own || cairo_image_surface_get_width(own) != 64 || cairo_image_surface_get_height(own) != 64) return false;
  cairo_surface_flush(own);
  for (int y = 0; y < 64; ++y) {
    const unsigned char* a = cairo_image_surface_get_data(own) + y * cairo_image_surface_get_stride(own);
    const unsigned char* b = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    if (std::memcmp(a, b, 64 * 4) != 0) return false;
  }
  return true;
}

void BM_AvatarCairoPangoPeer(benchmark::State& state) {
  CairoPangoAvatar peer;
  {
    auto avatar = InitialsAvatar::imageWithInitialsFromText("Anna Smith", kSize);
    cairo_surface_t* surface = peer.draw();
    if (!samePixels(*avatar, surface)) state.SkipWithError("the peer's pixels differ");
    cairo_surface_destroy(surface);
  }
  for (auto _ : state) {
    cairo_surface_t* surface = peer.draw();
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
  }
}
BENCHMARK(BM_AvatarCairoPangoPeer);

}  // namespace

BENCHMARK_MAIN();
