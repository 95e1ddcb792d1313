// Drawing a 3840 x 2160 raw pixel buffer into a context of the same size through the
// image buffer processor, beside one memcpy of the frame and a bare cairo program that
// paints an image surface over the same bytes.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "zrkeel/ZRImageBufferProcessor.h"

namespace {

// The raw pointers carry no length, so the buffer, contexts and surfaces must all agree on these
// sizes: a row is 3840 * 4 = 15,360 bytes without padding, a frame 15,360 * 2160 = 33,177,600.
constexpr std::size_t kWide = 3840;
constexpr std::size_t kHigh = 2160;
constexpr std::size_t kStride = kWide * 4;
constexpr std::size_t kFrameBytes = kStride * kHigh;
// Each pixel is a word 0x00RRGGBB, stored as blue, green, red and an unused byte. On a
// little-endian machine cairo's RGB24 has the same layout, so both sides can read the same bytes.
constexpr CGBitmapInfo kXRGB = kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst;

// A frame of detail everywhere, little-endian words with the top byte unused.
const std::vector<std::uint32_t>& frame() {
  // Built on the first call and kept until exit, so pointers into it stay valid for every Frame
  // and cairo surface.
  static const std::vector<std::uint32_t> pixels = [] {
    std::vector<std::uint32_t> p(kWide * kHigh);
    for (std::size_t y = 0; y < kHigh; ++y) {
      for (std::size_t x = 0; x < kWide; ++x) {
        // Red grows with x and green with y, each from 0 to 254. At x = y = 1000 the parts are 66,
        // 118 and 0, giving the word 0x00427600.
        p[y * kWide + x] = static_cast<std::uint32_t>((x * 255 / kWide) << 16 | (y * 255 / kHigh) << 8 | ((x ^ y) & 0xFF));
      }
    }
    return p;
  }();
  return pixels;
}

// All instances share the pixels of frame(), but each has its own mutex. tryLock returns false
// instead of waiting, and the thread that locked must be the one to unlock.
class Frame : public NSObject, public ZRImageBufferDataProviding {
 public:
  const std::uint8_t* buffer() override { return reinterpret_cast<const std::uint8_t*>(frame().data()); }
  CGSize bufferSize() override { return {double(kWide), double(kHigh)}; }
  std::uint64_t bitsPerPixel() override { return 32; }
  std::uint64_t bytesPerRow() override { return kStride; }
  bool tryLock() override { return lock_.try_lock(); }
  void unlock() override { lock_.unlock(); }

 private:
  std::mutex lock_;
};

CGContextRef frameContext() {
  return CGBitmapContextCreate(nullptr, kWide, kHigh, 8, 0, CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB), kXRGB);
}

void setBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFrameBytes));
}

void BM_Library_DrawBufferInRect(benchmark::State& state) {
  ZRImageBufferProcessor processor(std::make_shared<Frame>());
  auto context = frameContext();
  for (auto _ : state) {
    // A draw that returns false is reported as an error, so the time of a refused draw does not
    // pass for a result.
    if (!processor.drawBufferInRect({{0, 0}, {double(kWide), double(kHigh)}}, context)) state.SkipWithError("busy");
    benchmark::DoNotOptimize(CGBitmapContextGetData(context));
  }
  setBytes(state);
}

void BM_Library_DrawCompleteBufferInRect(benchmark::State& state) {
  ZRImageBufferProcessor processor(std::make_shared<Frame>());
  auto context = frameContext();
  for (auto _ : state) {
    if (!processor.drawCompleteBufferInRect({{0, 0}, {double(kWide), double(kHigh)}}, context)) {
      state.SkipWithError("busy");
    }
    benchmark::DoNotOptimize(CGBitmapContextGetData(context));
  }
  setBytes(state);
}

void BM_Memcpy_Frame(benchmark::State& state) {
  // Filling the target touches its pages before timing starts, so the copies do not pay for
  // first-use page faults.
  std::vector<std::uint8_t> target(kFrameBytes, 1);
  for (auto _ : state) {
    std::memcpy(target.data(), frame().data(), kFrameBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  setBytes(state);
}

// What a cairo program writes: an image surface over the bytes, painted over a target
// of the same size and format, replacing.
void BM_Cairo_PaintSurfaceOverTheBytes(benchmark::State& state) {
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWide, kHigh);
  cairo_t* cr = cairo_create(target);
  auto* bytes = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(frame().data()));
  for (auto _ : state) {
    // The surface borrows the bytes without copying them. The context holds its own reference to
    // the source, so destroying ours after the paint is fine, but the pixels must outlive both.
    cairo_surface_t* source = cairo_image_surface_create_for_data(bytes, CAIRO_FORMAT_RGB24, kWide, kHigh, kStride);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_surface_destroy(source);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  setBytes(state);
}

// A 64 x 64 piece, where what each call sets up weighs most: the library's draw beside a
// cairo program that makes a surface over the piece's bytes and paints it.
constexpr std::size_t kPiece = 64;

void BM_Library_DrawBufferInRect_Piece(benchmark::State& state) {
  ZRImageBufferProcessor processor(std::make_shared<Frame>());
  auto context = frameContext();
  for (auto _ : state) {
    processor.drawBufferInRect({{1000, 1000}, {double(kPiece), double(kPiece)}}, context);
    benchmark::DoNotOptimize(CGBitmapContextGetData(context));
  }
}

void BM_Cairo_PaintSurfaceOverThePiece(benchmark::State& state) {
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWide, kHigh);
  cairo_t* cr = cairo_create(target);
  auto* bytes = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(frame().data()));
  // Core Graphics counts y up from the bottom and cairo down from the top, so the library's
  // rectangle at y = 1000 starts here at row 2160 - 1000 - 64 = 1096.
  const std::size_t top = kHigh - 1000 - kPiece;
  for (auto _ : state) {
    // The stride remains the whole frame's: a piece row uses 256 bytes, but the next one begins
    // 15,360 bytes further on.
    cairo_surface_t* source = cairo_image_surface_create_for_data(bytes + top * kStride + 1000 * 4, CAIRO_FORMAT_RGB24,
                                                                  kPiece, kPiece, kStride);
    cairo_set_source_surface(cr, source, 1000, double(top));
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The rectangle confines the SOURCE operator to the piece; a plain paint would also overwrite
    // the target outside it. The fill clears the path, so each iteration starts with an empty one.
    cairo_rectangle(cr, 1000, double(top), kPiece, kPiece);
    cairo_fill(cr);
    cairo_surface_destroy(source);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(target);
}

// Wall-clock time also covers work done on other threads, which the main thread's CPU time would
// miss.
BENCHMARK(BM_Memcpy_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cairo_PaintSurfaceOverTheBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Library_DrawBufferInRect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Library_DrawCompleteBufferInRect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cairo_PaintSurfaceOverThePiece)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Library_DrawBufferInRect_Piece)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
