// Resizing a 2048 x 1536 picture down to 512 x 384 and up to 4096 x 3072: the library's
// precise resize (a bitmap of an exact pixel count) and its plain resize, beside a
// minimal cairo program doing the same scaling and, when it is installed, libvips.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <map>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/appkit/detail/ImageImpl.h"
#include "zrkeel/ImageResizing.h"

#include <vips/vips.h>

using zrkeel::platform::coregraphics::ImageBacking;

namespace {

constexpr int kSourceWide = 2048;
constexpr int kSourceHigh = 1536;

struct Target {
  int wide, high;
};
constexpr Target kDown{512, 384};
constexpr Target kUp{4096, 3072};

// A new source-sized picture, each pixel (ARGB, premultiplied) from pixelAt(x, y).
template <typename PixelAt>
cairo_surface_t* surfaceOf(PixelAt pixelAt) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSourceWide, kSourceHigh);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < kSourceHigh; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < kSourceWide; ++x) row[x] = pixelAt(x, y);
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// A picture with detail everywhere: gradients crossed with a fine pattern, opaque.
cairo_surface_t* sourceSurface() {
  static cairo_surface_t* surface = surfaceOf([](int x, int y) {
    std::uint32_t r = (x * 255 / kSourceWide) & 0xFF;
    std::uint32_t g = (y * 255 / kSourceHigh) & 0xFF;
    std::uint32_t b = ((x ^ y) * 7) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
  });
  return surface;
}

// A photograph's kind of picture: smooth fields of colour with detail at every scale
// (value noise over octaves, amplitude halving with each, as in natural images).
cairo_surface_t* photographLikeSurface() {
  static cairo_surface_t* surface = [] {
    auto lattice = [](int x, int y, int octave, int channel) {
      std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                        static_cast<std::uint32_t>(octave * 3 + channel) * 2147483647u;
      h = (h ^ (h >> 13)) * 1274126177u;
      return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
    };
    auto noise = [&](double x, double y, int octave, int channel) {
      const int ix = static_cast<int>(x), iy = static_cast<int>(y);
      const double fx = x - ix, fy = y - iy;
      const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
      const double top = lattice(ix, iy, octave, channel) * (1 - sx) + lattice(ix + 1, iy, octave, channel) * sx;
      const double bottom =
          lattice(ix, iy + 1, octave, channel) * (1 - sx) + lattice(ix + 1, iy + 1, octave, channel) * sx;
      return top * (1 - sy) + bottom * sy;
    };
    return surfaceOf([&](int x, int y) {
      std::uint32_t pixel = 0xFF000000u;
      for (int channel = 0; channel < 3; ++channel) {
        double value = 0, amplitude = 0.5, period = 512;
        for (int octave = 0; octave < 9; ++octave, amplitude /= 2, period /= 2) {
          value += amplitude * noise(x / period, y / period, octave, channel);
        }
        pixel |= static_cast<std::uint32_t>(std::fmin(value, 1.0) * 255.0 + 0.5) << (8 * channel);
      }
      return pixel;
    });
  }();
  return surface;
}

// A smooth ramp: colours changing slowly across the picture, opaque.
cairo_surface_t* rampSurface() {
  static cairo_surface_t* surface = surfaceOf([](int x, int y) {
    const std::uint32_t r = static_cast<std::uint32_t>(x * 255.0 / (kSourceWide - 1) + 0.5);
    const std::uint32_t g = static_cast<std::uint32_t>(y * 255.0 / (kSourceHigh - 1) + 0.5);
    const std::uint32_t b = static_cast<std::uint32_t>((x + y) * 255.0 / (kSourceWide + kSourceHigh - 2) + 0.5);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
  });
  return surface;
}

std::shared_ptr<NSImage> imageOver(cairo_surface_t* surface) {
  auto impl = std::make_unique<NSImage::Impl>();
  impl->size = {kSourceWide, kSourceHigh};
  impl->backing = std::make_shared<ImageBacking>(
      zrkeel::platform::CairoSurfacePtr(cairo_surface_reference(surface)), impl->size, 1.0, 1.0);
  return std::make_shared<NSImage>(std::move(impl));
}

// What cairo's own scaling gives: the source scaled into a new surface with the GOOD
// filter, edges padded, replacing.
cairo_surface_t* cairoScaled(cairo_surface_t* source, Target t) {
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
  return target;
}

// The mean difference, in levels of 255, between the library's resize of the surface
// and cairo's, over every channel of every pixel; infinite when the sizes differ.
double meanDifferenceFromCairo(cairo_surface_t* source, Target t) {
  auto resized = ImageResizing::imageResizedToSize(imageOver(source), CGSize{double(t.wide), double(t.high)},
                                                   NSZeroRect, 1.0);
  if (!resized || resized->pixelsWide() != t.wide || resized->pixelsHigh() != t.high) return INFINITY;
  cairo_surface_t* expected = cairoScaled(source, t);
  double total = 0;
  for (int y = 0; y < t.high; ++y) {
    for (int x = 0; x < t.wide; ++x) {
      auto p = resized->pixelAtPoint({x + 0.5, t.high - y - 0.5});
      std::uint32_t e;
      std::memcpy(&e, cairo_image_surface_get_data(expected) + y * cairo_image_surface_get_stride(expected) + x * 4, 4);
      total += std::abs(int(p->red) - int((e >> 16) & 0xFF)) + std::abs(int(p->green) - int((e >> 8) & 0xFF)) +
               std::abs(int(p->blue) - int(e & 0xFF)) + std::abs(int(p->alpha) - int(e >> 24));
    }
  }
  cairo_surface_destroy(expected);
  return total / (4.0 * t.wide * t.high);
}

std::shared_ptr<NSImage> sourceImage() {
  static std::shared_ptr<NSImage> image = [] {
    auto impl = std::make_unique<NSImage::Impl>();
    impl->size = {kSourceWide, kSourceHigh};
    impl->backing = std::make_shared<ImageBacking>(
        zrkeel::platform::CairoSurfacePtr(cairo_surface_reference(sourceSurface())), impl->size, 1.0, 1.0);
    return std::make_shared<NSImage>(std::move(impl));
  }();
  return image;
}

void setPixels(benchmark::State& state, Target t) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.wide) * t.high);
  state.SetLabel(std::to_string(t.wide) + "x" + std::to_string(t.high));
}

// Mean differences from cairo's own scaling, worked out once per target: on the
// photograph-like picture, on the ramp, on the detailed pattern, and the largest over
// reductions by factors that are not whole.
struct Differences {
  double photograph, ramp, pattern, otherFactors;
};
const Differences& differencesFromCairo(Target t) {
  static std::map<std::pair<int, int>, Differences> known;
  auto [it, added] = known.try_emplace({t.wide, t.high});
  if (added) {
    it->second = {meanDifferenceFromCairo(photographLikeSurface(), t), meanDifferenceFromCairo(rampSurface(), t),
                  meanDifferenceFromCairo(sourceSurface(), t), 0.0};
    for (Target other : {Target{600, 450}, Target{700, 525}, Target{300, 225}, Target{1000, 750}, Target{97, 61}}) {
      it->second.otherFactors =
          std::fmax(it->second.otherFactors, std::fmax(meanDifferenceFromCairo(photographLikeSurface(), other),
                                                       meanDifferenceFromCairo(rampSurface(), other)));
    }
  }
  return it->second;
}

void BM_Library_ImageResizedToSizeImageRectScale(benchmark::State& state, Target t) {
  // The output stays within a level, on average, of cairo's own scaling.
  const Differences& d = differencesFromCairo(t);
  if (!(d.photograph <= 1.0 && d.ramp <= 1.0 && d.otherFactors <= 1.0)) {
    state.SkipWithError("the output differs from cairo's");
  }
  state.counters["photo_diff"] = d.photograph;
  state.counters["ramp_diff"] = d.ramp;
  state.counters["pattern_diff"] = d.pattern;
  state.counters["other_diff"] = d.otherFactors;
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
    cairo_surface_t* target = cairoScaled(source, t);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    cairo_surface_destroy(target);
  }
  setPixels(state, t);
}

// libvips on one thread (as the others run) and without its operation cache, started
// once for the process.
bool vipsStarted() {
  static const bool started = [] {
    if (VIPS_INIT("resize_bench")) return false;
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    return true;
  }();
  return started;
}

// One libvips operation from an image to a new one; 0 when it succeeded.
using VipsOperation = std::function<int(VipsImage* in, VipsImage** out)>;

// The surface's pixels through the operation, written out to memory so that the lazy
// pipeline runs; null when it fails. The caller frees them with g_free.
unsigned char* vipsPixels(cairo_surface_t* from, const VipsOperation& operation, size_t* size) {
  VipsImage* in = vips_image_new_from_memory(cairo_image_surface_get_data(from),
                                             static_cast<size_t>(cairo_image_surface_get_stride(from)) * kSourceHigh,
                                             kSourceWide, kSourceHigh, 4, VIPS_FORMAT_UCHAR);
  VipsImage* out = nullptr;
  unsigned char* pixels = nullptr;
  if (operation(in, &out) == 0) {
    pixels = static_cast<unsigned char*>(vips_image_write_to_memory(out, size));
    g_object_unref(out);
  }
  g_object_unref(in);
  return pixels;
}

void timeVips(benchmark::State& state, Target t, const VipsOperation& operation) {
  cairo_surface_t* source = sourceSurface();
  for (auto _ : state) {
    size_t size = 0;
    unsigned char* pixels = vipsPixels(source, operation, &size);
    if (!pixels) {
      state.SkipWithError(vips_error_buffer());
      return;
    }
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
  }
  setPixels(state, t);
}

// vips_resize with its default kernel (Lanczos 3) and with the linear kernel, which is
// nearer to cairo's filter.
void vipsResize(benchmark::State& state, Target t, VipsKernel kernel) {
  if (!vipsStarted()) {
    state.SkipWithError("libvips did not start");
    return;
  }
  const double hscale = double(t.wide) / kSourceWide, vscale = double(t.high) / kSourceHigh;
  timeVips(state, t, [&](VipsImage* in, VipsImage** out) {
    return vips_resize(in, out, hscale, "vscale", vscale, "kernel", kernel, nullptr);
  });
}

// vips_reduce alone: the reduction vips_resize ends in, without its shrink-on-load gap.
void BM_Vips_ReduceLinear(benchmark::State& state, Target t) {
  if (!vipsStarted()) {
    state.SkipWithError("libvips did not start");
    return;
  }
  const VipsOperation reduce = [t](VipsImage* in, VipsImage** out) {
    return vips_reduce(in, out, double(kSourceWide) / t.wide, double(kSourceHigh) / t.high, "kernel",
                       VIPS_KERNEL_LINEAR, nullptr);
  };
  // The same picture at the same size, near the library's: a mean difference of a few
  // levels on the photograph-like picture (its kernel is not cairo's).
  {
    size_t size = 0;
    unsigned char* pixels = vipsPixels(photographLikeSurface(), reduce, &size);
    auto ours = ImageResizing::imageResizedToSize(imageOver(photographLikeSurface()),
                                                  CGSize{double(t.wide), double(t.high)}, NSZeroRect, 1.0);
    cairo_surface_t* own = ours ? ours->impl().backing->surface() : nullptr;
    double total = 0;
    if (pixels && own && size == static_cast<size_t>(t.wide) * t.high * 4) {
      for (int y = 0; y < t.high; ++y) {
        const unsigned char* a = cairo_image_surface_get_data(own) + y * cairo_image_surface_get_stride(own);
        for (int i = 0; i < t.wide * 4; ++i) total += std::abs(int(a[i]) - int(pixels[(y * t.wide) * 4 + i]));
      }
      state.counters["diff_from_library"] = total / (4.0 * t.wide * t.high);
      if (total / (4.0 * t.wide * t.high) > 4.0) state.SkipWithError("libvips's output differs");
    } else {
      state.SkipWithError("libvips gave no image of the size");
    }
    g_free(pixels);
  }
  timeVips(state, t, reduce);
}

void BM_Vips_Resize(benchmark::State& state, Target t) { vipsResize(state, t, VIPS_KERNEL_LANCZOS3); }
void BM_Vips_ResizeLinear(benchmark::State& state, Target t) { vipsResize(state, t, VIPS_KERNEL_LINEAR); }

BENCHMARK_CAPTURE(BM_Library_ImageResizedToSizeImageRectScale, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Library_ImageResizedToSize, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Cairo_ScaledPaint, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vips_Resize, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vips_ResizeLinear, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vips_ReduceLinear, down, kDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Library_ImageResizedToSizeImageRectScale, up, kUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Library_ImageResizedToSize, up, kUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Cairo_ScaledPaint, up, kUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vips_Resize, up, kUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vips_ResizeLinear, up, kUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
