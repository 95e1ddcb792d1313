// An initials avatar served from the named-image registry, drawn afresh through the
// library, and drawn by a minimal cairo + Pango program (the backend alone).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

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
