// Resizing a 2048 x 1536 picture down to 512 x 384 and up to 4096 x 3072: the library's
// precise resize (a bitmap of an exact pixel count) and its plain resize, beside a
// minimal cairo program doing the same scaling and, when it is installed, libvips.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/appkit/detail/ImageImpl.h"
#include "zrkeel/ImageResizing.h"

#ifdef ZRKEEL_BENCH_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

constexpr int kSourceWide = 2048;
constexpr int kSourceHigh = 1536;

struct Target {
  int wide, high;
};
constexpr Target kDown{512, 384};
constexpr Target kUp{4096, 3072};

// A picture with detail everywhere: gradients crossed with a fine pattern, opaque.
cairo_surface_t* sourceSurface() {
  static cairo_surface_t* surface = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSourceWide, kSourceHigh);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kSourceHigh; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < kSourceWide; ++x) {
        std::uint32_t r = (x * 255 / kSourceWide) & 0xFF;
        std::uint32_t g = (y * 255 / kSourceHigh) & 0xFF;
        std::uint32_t b = ((x ^ y) * 7) & 0xFF;
        row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
    cairo_surface_mark_dirty(s);
    return s;
  }();
  return surface;
}

std::shared_ptr<NSImage> sourceImage() {
  static std::shared_ptr<NSImage> image = [] {
    auto impl = std::make_unique<NSImage::Impl>();
    impl->size = {kSourceWide, kSourceHigh};
    impl->backing = std::make_shared<zrkeel::platform::ImageBacking>(
        cairo_surface_reference(sourceSurface()), impl->size, 1.0, 1.0);
    return std::make_shared<NSImage>(std::move(impl));
  }();
  return image;
}

void setPixels(benchmark::State& state, Target t) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.wide) * t.high);
  state.SetLabel(std::to_string(t.wide) + "x" + std::to_string(t.high));
}

void BM_Library_ImageResizedToSizeImageRectScale(benchmark::State& state, Target t) {
  auto image = sourceImage();
  for (auto _ : state) {
    auto resized = ImageResizing::imageResizedToSize(image, CGSize{double(t.wide), double(t.high)}, NSZeroRect, 1.0);
    if (!resized) state.SkipWithError("no image");
    benchmark::DoNotOptimize(resized);
  }
  setPixels(state, t);
}

void BM_Library_ImageResizedToSize(benchmark::State& state, Target t) {
  auto image = sourceImage();
  for (auto _ : state) {
    auto resized = ImageResizing::imageResizedToSize(image, CGSize{double(t.wide), double(t.high)});
    benchmark::DoNotOptimize(resized);
  }
  setPixels(state, t);
}

// What a cairo program writes for the same result: a new surface, the source scaled
// into it with the same filter, replacing.
void BM_Cairo_ScaledPaint(benchmark::State& state, Target t) {
  cairo_surface_t* source = sourceSurface();
  for (auto _ : state) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.wide, t.high);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, double(t.wide) / kSourceWide, double(t.high) / kSourceHigh);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    cairo_surface_destroy(target);
  }
  setPixels(state, t);
}

#ifdef ZRKEEL_BENCH_HAVE_VIPS
// libvips on one thread (as the others run), the result written out to memory so that
// the lazy pipeline runs; with its default kernel (Lanczos 3) and with the linear
// kernel, which is nearer to cairo's filter.
void vipsResize(benchmark::State& state, Target t, VipsKernel kernel) {
  static bool started = [] {
    if (VIPS_INIT("resize_bench")) return false;
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    return true;
  }();
  if (!started) {
    state.SkipWithError("libvips did not start");
    return;
  }
  cairo_surface_t* source = sourceSurface();
  const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(source)) * kSourceHigh;
  for (auto _ : state) {
    VipsImage* in = vips_image_new_from_memory(cairo_image_surface_get_data(source), bytes, kSourceWide,
                                               kSourceHigh, 4, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    double hscale = double(t.wide) / kSourceWide, vscale = double(t.high) / kSourceHigh;
    if (vips_resize(in, &out, hscale, "vscale", vscale, "kernel", kernel, nullptr)) {
      g_object_unref(in);
      state.SkipWithError(vips_error_buffer());
      return;
    }
    size_t size = 0;
    void* pixels = vips_image_write_to_memory(out, &size);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(out);
    g_object_unref(in);
  }
  setPixels(state, t);
}

void BM_Vips_Resize(benchmark::State& state, Target t) { vipsResize(state, t, VIPS_KERNEL_LANCZOS3); }
void BM_Vips_ResizeLinear(benchmark::State& state, Target t) { vipsResize(state, t, VIPS_KERNEL_LINEAR); }
#endif

BENCHMARK_CAPTURE(BM_Library_ImageResizedToSizeImageRectScale, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Library_ImageResizedToSize, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Cairo_ScaledPaint, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef ZRKEEL_BENCH_HAVE_VIPS
BENCHMARK_CAPTURE(BM_Vips_Resize, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vips_ResizeLinear, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK_CAPTURE(BM_Library_ImageResizedToSizeImageRectScale, up, kUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Library_ImageResizedToSize, up, kUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Cairo_ScaledPaint, up, kUp)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef ZRKEEL_BENCH_HAVE_VIPS
BENCHMARK_CAPTURE(BM_Vips_Resize, up, kUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vips_ResizeLinear, up, kUp)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
