/*
 * Checks how images are made over memory that a data provider describes, and who keeps that memory
 * alive. An image reads the provider's bytes in place and holds the provider, whose release
 * callback runs when the last holder lets go. Tests therefore change the bytes after creation and
 * watch whether the change shows: it does when a CGImage is drawn, and it does not in an NSImage
 * made from one. A table of parameters covers which layouts are accepted.
 */
#include "zrkeel/platform/coregraphics/CGImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/coregraphics/CGColorSpace.h"
#include "zrkeel/platform/coregraphics/CGContext.h"
#include "zrkeel/platform/coregraphics/CGDataProvider.h"
#include "tests/support/ImageTesting.h"

namespace {

using zrkeel::testing::pixelIs;

constexpr CGBitmapInfo kXRGB = kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst;  // 0x2006

// Pixels as little-endian words 0xXXRRGGBB, rows top first, stride in bytes.
struct Pixels {
  // Allocates whole rows including padding and writes just the pixel words, so padding bytes stay
  // 0. The stride must be at least 4 times the width, or the pixels of one row would run into the
  // next.
  Pixels(std::size_t w, std::size_t h, std::size_t rowBytes, std::uint32_t fill)
      : wide(w), high(h), stride(rowBytes), bytes(rowBytes * h) {
    for (std::size_t y = 0; y < high; ++y) {
      for (std::size_t x = 0; x < wide; ++x) set(x, y, fill);
    }
  }
  void set(std::size_t x, std::size_t y, std::uint32_t word) { std::memcpy(&bytes[y * stride + x * 4], &word, 4); }
  std::size_t wide, high, stride;
  std::vector<std::uint8_t> bytes;
};

// The provider points into the caller's Pixels without a release callback, so those pixels must
// stay alive and in place as long as the image is used.
CGImageRef imageOver(const Pixels& p, CGBitmapInfo info = kXRGB) {
  return CGImageCreate(p.wide, p.high, 8, 32, p.stride, CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB), info,
                       CGDataProviderCreateWithData(nullptr, p.bytes.data(), p.bytes.size(), nullptr), nullptr,
                       true, kCGRenderingIntentDefault);
}

// The pixel in column x, row y (from the top) of a 32-bit bitmap context.
std::uint32_t contextPixel(const CGContextRef& context, std::size_t x, std::size_t y) {
  std::uint32_t word = 0;
  const auto* data = static_cast<const std::uint8_t*>(CGBitmapContextGetData(context));
  std::memcpy(&word, data + y * CGBitmapContextGetBytesPerRow(context) + x * 4, 4);
  // The whole word is returned, skipped byte included, so callers mask it with 0xFFFFFF before
  // comparing colours.
  return word;
}

TEST(CGColorSpace, KnowsItsNamesOnly) {
  auto rgb = CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(CGColorSpaceGetModel(rgb), kCGColorSpaceModelRGB);
  EXPECT_EQ(CGColorSpaceGetNumberOfComponents(rgb), 3u);
  EXPECT_EQ(CGColorSpaceGetNumberOfComponents(CGColorSpaceCreateWithName(kCGColorSpaceGenericGray)), 1u);
  // An unknown name answers null and does not fall back to some default space.
  EXPECT_EQ(CGColorSpaceCreateWithName("kCGColorSpaceNoSuchSpace"), nullptr);
}

TEST(CGDataProvider, ReleasesOnceWithWhatItWasMadeWith) {
  // The callback has no captures, so what it sees is recorded through the info pointer. A count
  // instead of a flag also catches a second release.
  struct Seen {
    int calls = 0;
    const void* data = nullptr;
    std::size_t size = 0;
  } seen;
  std::uint8_t bytes[16] = {};
  {
    auto provider = CGDataProviderCreateWithData(&seen, bytes, sizeof bytes, [](void* info, const void* data,
                                                                                 std::size_t size) {
      auto* s = static_cast<Seen*>(info);
      ++s->calls;
      s->data = data;
      s->size = size;
    });
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->data(), bytes);
    EXPECT_EQ(provider->size(), sizeof bytes);
    // The provider is still held here, so nothing may have been released. Leaving the block drops
    // the last reference, and only then must the callback run.
    EXPECT_EQ(seen.calls, 0);
  }
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.data, bytes);
  EXPECT_EQ(seen.size, sizeof bytes);
  EXPECT_EQ(CGDataProviderCreateWithData(nullptr, nullptr, 0, nullptr), nullptr);
}

// The defaults form an accepted 4 by 3 image with rows of 20 bytes, 4 of them padding. A case
// changes what it is about and sets made only if creation should still succeed.
struct CreateCase {
  const char* what;
  std::size_t width = 4, height = 3, bitsPerComponent = 8, bitsPerPixel = 32, bytesPerRow = 20;
  CGBitmapInfo info = kXRGB;
  const char* space = kCGColorSpaceGenericRGB;
  std::ptrdiff_t sizeChange = 0;  // to the bytes the image reads, (height - 1) x stride + 4 x width
  std::size_t offset = 0;         // of the first byte from an aligned buffer
  bool decode = false;
  bool made = false;
  friend void PrintTo(const CreateCase& c, std::ostream* out) { *out << c.what; }
};

class CGImageCreateCase : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CGImageCreateCase, MadeOnlyForWhatItShowsWithoutACopy) {
  const CreateCase& c = GetParam();
  alignas(4) static std::uint8_t bytes[4096] = {};
  // The last row needs no padding: the defaults read 2 x 20 + 16 = 56 bytes, not 60. A height of 0
  // is handled apart because height - 1 would wrap around in unsigned arithmetic. For the 40000
  // pixel case the result exceeds the buffer, so that image must be refused before its bytes are
  // touched.
  const std::size_t reads = c.height == 0 ? 0 : (c.height - 1) * c.bytesPerRow + 4 * c.width;
  const CGFloat decode[6] = {0, 1, 0, 1, 0, 1};
  auto image = CGImageCreate(c.width, c.height, c.bitsPerComponent, c.bitsPerPixel, c.bytesPerRow,
                             c.space ? CGColorSpaceCreateWithName(c.space) : nullptr, c.info,
                             CGDataProviderCreateWithData(nullptr, bytes + c.offset, reads + c.sizeChange, nullptr),
                             c.decode ? decode : nullptr, true, kCGRenderingIntentDefault);
  EXPECT_EQ(image != nullptr, c.made) << c.what;
  if (image) {
    EXPECT_EQ(CGImageGetWidth(image), c.width);
    EXPECT_EQ(CGImageGetHeight(image), c.height);
    EXPECT_EQ(CGImageGetBytesPerRow(image), c.bytesPerRow);
    EXPECT_EQ(CGImageGetBitmapInfo(image), c.info);
    // Finding the original address behind the image shows that no copy was made.
    EXPECT_EQ(CGImageGetDataProvider(image)->data(), bytes + c.offset);
  }
}

// With 4 pixels a row needs 16 bytes: 16 is accepted, 12 is too short and 18 is not a whole number
// of pixels. A size change of 20 gives 76 bytes for the 56 that are read, which is fine, while 55
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Parameters, CGImageCreateCase,
    ::testing::Values(
        CreateCase{.what = "little-endian, most significant byte skipped", .made = true},
        CreateCase{.what = "premultiplied alpha first", .info = kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst,
                   .made = true},
        CreateCase{.what = "rows without padding", .bytesPerRow = 16, .made = true},
        CreateCase{.what = "provider longer than the bytes read", .sizeChange = 20, .made = true},
        CreateCase{.what = "provider one byte short", .sizeChange = -1},
        CreateCase{.what = "default byte order", .info = kCGImageAlphaNoneSkipFirst},
        CreateCase{.what = "big-endian", .info = kCGBitmapByteOrder32Big | kCGImageAlphaNoneSkipFirst},
        CreateCase{.what = "skipped byte last", .info = kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipLast},
        CreateCase{.what = "straight alpha", .info = kCGBitmapByteOrder32Little | kCGImageAlphaFirst},
        CreateCase{.what = "24 bits per pixel", .bitsPerPixel = 24},
        CreateCase{.what = "64 bits per pixel", .bitsPerComponent = 16, .bitsPerPixel = 64, .bytesPerRow = 32},
        CreateCase{.what = "16 bits per component", .bitsPerComponent = 16},
        CreateCase{.what = "stride not a multiple of 4", .bytesPerRow = 18},
        CreateCase{.what = "stride shorter than a row", .bytesPerRow = 12},
        CreateCase{.what = "no colour space", .space = nullptr},
        CreateCase{.what = "grey colour space", .space = kCGColorSpaceGenericGray},
        CreateCase{.what = "decode array", .decode = true},
        CreateCase{.what = "bytes not aligned to a pixel", .offset = 2},
        CreateCase{.what = "no width", .width = 0},
        CreateCase{.what = "no height", .height = 0},
        CreateCase{.what = "wider than a side may be", .width = 40000, .height = 1, .bytesPerRow = 160000}));

// Everything else in this call is acceptable, so the absent provider alone causes the null.
TEST(CGImageCreate, RefusesAnAbsentProvider) {
  EXPECT_EQ(CGImageCreate(1, 1, 8, 32, 4, CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB), kXRGB, nullptr,
                          nullptr, true, kCGRenderingIntentDefault),
            nullptr);
}

TEST(CGImageCreate, ReadsTheBytesInPlaceAndHoldsTheProvider) {
  Pixels pixels(2, 2, 8, 0x00FF0000);
  bool released = false;
  auto provider = CGDataProviderCreateWithData(&released, pixels.bytes.data(), pixels.bytes.size(),
                                               [](void* info, const void*, std::size_t) { *static_cast<bool*>(info) = true; });
  auto image = CGImageCreate(2, 2, 8, 32, 8, CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB), kXRGB, provider,
                             nullptr, true, kCGRenderingIntentDefault);
  ASSERT_NE(image, nullptr);
  // The test gives up its own reference. From here the image is the only holder, and the callback
  // must not have run yet.
  provider.reset();
  EXPECT_FALSE(released);

  auto context = CGBitmapContextCreate(nullptr, 2, 2, 8, 0, CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB), kXRGB);
  CGContextDrawImage(context, {{0, 0}, {2, 2}}, image);
  EXPECT_EQ(contextPixel(context, 1, 1) & 0xFFFFFF, 0xFF0000u);
  // Column 1, row 1 lies at byte 8 + 4 = 12. Drawing the same image again must show the new word
  // there and the old colour elsewhere, so nothing may be cached from the first draw.
  pixels.set(1, 1, 0x000000FF);  // after the image was made
  CGContextDrawImage(context, {{0, 0}, {2, 2}}, image);
  EXPECT_EQ(contextPixel(context, 1, 1) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(contextPixel(context, 0, 0) & 0xFFFFFF, 0xFF0000u);

  // The context is still alive at this point, so the release also shows that drawing the image did
  // not leave a hold on its provider.
  image.reset();
  EXPECT_TRUE(released);
}

TEST(NSImageWithCGImage, CopiesTheBytesOfAProviderAsOpaquePixels) {
  Pixels pixels(2, 2, 8, 0x0000FF00);  // the skipped byte is 0
  // No size is given, and the picture is then sampled as 2 by 2 points, one for each pixel.
  auto image = NSImage::initWithCGImage(imageOver(pixels), CGSizeZero);
  ASSERT_NE(image, nullptr);
  // Changes the top left pixel of the source, which is the point (0.5, 1.5) counted from the
  // bottom left. It must still read green, and opaque although its skipped byte is 0.
  pixels.set(0, 0, 0x00FF0000);
  EXPECT_TRUE(pixelIs(*image, {0.5, 1.5}, zrkeel::testing::kGreen));
  EXPECT_TRUE(pixelIs(*image, {1.5, 0.5}, zrkeel::testing::kGreen));
}

}  // namespace
