// An initials avatar served from the named-image registry beside a plain map lookup,
// drawn afresh through the library, and drawn by a minimal cairo + Pango program (the
// backend alone).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <unordered_map>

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

// The same picture straight from the backends: a surface, a dark-grey fill, "AS" in
// the 32-pixel sans-serif font centred by its logical size.
void BM_AvatarCairoPangoPeer(benchmark::State& state) {
  PangoFontDescription* font = pango_font_description_from_string("sans-serif");
  pango_font_description_set_absolute_size(font, 32 * PANGO_SCALE);
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1.0 / 3, 1.0 / 3, 1.0 / 3);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "AS", -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_move_to(cr, (64 - w) / 2.0, (64 - h) / 2.0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
  }
  pango_font_description_free(font);
}
BENCHMARK(BM_AvatarCairoPangoPeer);

}  // namespace

BENCHMARK_MAIN();
