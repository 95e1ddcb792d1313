#include "zrkeel/platform/appkit/NSImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "zrkeel/platform/appkit/NSGraphicsContext.h"
#include "zrkeel/platform/foundation/NSError.h"
#include "platform/coregraphics/detail/DrawableGeometry.h"
#include "platform/detail/OwnedHandles.h"
#include "platform/detail/PNGHeader.h"
#include "platform/appkit/detail/GraphicsContextImpl.h"
#include "platform/appkit/detail/ImageImpl.h"
#include "platform/appkit/detail/ImageReduction.h"
#include "platform/coregraphics/detail/CGImageImpl.h"

using zrkeel::platform::CairoPatternPtr;
using zrkeel::platform::CairoPtr;
using zrkeel::platform::CairoSurfacePtr;
using zrkeel::platform::FilePtr;
using zrkeel::platform::appkit::RecycledAllocator;
using zrkeel::platform::appkit::cairoOperator;
using zrkeel::platform::appkit::currentCairo;
using zrkeel::platform::appkit::newImageObject;
using zrkeel::platform::pngPixelSize;
using zrkeel::platform::appkit::surfaceReducedByWholeFactors;
using zrkeel::platform::coregraphics::ImageBacking;
using zrkeel::platform::coregraphics::backingPixelsForSize;
using zrkeel::platform::coregraphics::isUsableMatrix;
using zrkeel::platform::coregraphics::rectInsideClip;

namespace {

// Whether a matrix maps device pixels onto pattern pixels one to one, so that nearest
// sampling copies pixels exactly.
bool isPixelExact(const cairo_matrix_t& m) {
  auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-9; };
  return m.xy == 0.0 && m.yx == 0.0 && std::fabs(m.xx) == 1.0 && std::fabs(m.yy) == 1.0 &&
         whole(m.x0) && whole(m.y0);
}

bool isZeroRect(CGRect r) {
  return r.origin.x == 0.0 && r.origin.y == 0.0 && r.size.width == 0.0 && r.size.height == 0.0;
}

// The whole pixels under a source rectangle, when it lies inside the image's pixels:
// columns x0 to x1 and rows y0 to y1 (from the top), ends excluded.
bool sourcePixelsInside(CGRect from, const cairo_matrix_t& toPixels, int wide, int high, int* x0, int* y0,
                        int* x1, int* y1) {
  constexpr double kTolerance = 1e-6;
  double left = from.origin.x, right = from.origin.x + from.size.width;
  double bottom = from.origin.y, top = from.origin.y + from.size.height;
  cairo_matrix_transform_point(&toPixels, &left, &bottom);
  cairo_matrix_transform_point(&toPixels, &right, &top);
  double minX = std::floor(std::fmin(left, right) + kTolerance), maxX = std::ceil(std::fmax(left, right) - kTolerance);
  double minY = std::floor(std::fmin(top, bottom) + kTolerance), maxY = std::ceil(std::fmax(top, bottom) - kTolerance);
  if (!(minX >= 0.0 && minY >= 0.0 && maxX <= wide && maxY <= high && maxX > minX && maxY > minY)) return false;
  *x0 = static_cast<int>(minX);
  *y0 = static_cast<int>(minY);
  *x1 = static_cast<int>(maxX);
  *y1 = static_cast<int>(maxY);
  return true;
}

// Whether the rectangle (0, 0, size) of cr's user space is exactly the surface's
// pixels.
bool coversWholeSurface(cairo_t* cr, CGSize size, int wide, int high) {
  double x0 = 0.0, y0 = 0.0, x1 = size.width, y1 = size.height;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  return std::fmin(x0, x1) == 0.0 && std::fmin(y0, y1) == 0.0 && std::fmax(x0, x1) == wide &&
         std::fmax(y0, y1) == high;
}

// The whole factor by which a reduction of the given scale (source pixels per
// destination pixel) may be done by averaging blocks before filtering: 1 below a
// halving. Capped so that a block's sums stay small.
int wholeReductionFactor(double scale) {
  constexpr double kLargestFactor = 64.0;
  const double magnitude = std::fabs(scale);
  if (!(magnitude >= 2.0)) return 1;
  return static_cast<int>(std::fmin(std::floor(magnitude + 1e-9), kLargestFactor));
}

bool isDrawableRect(CGRect r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height) && r.size.width > 0.0 && r.size.height > 0.0;
}

}  // namespace

ImageBacking* NSImage::Impl::ensureBacking() {
  if (!backing) backing = ImageBacking::makeForSize(size);
  return backing.get();
}

cairo_matrix_t NSImage::Impl::pointsToPixels() const noexcept {
  double kx = 1.0, ky = 1.0, pixelsHigh = 0.0;
  if (backing) {
    CGSize bs = backing->pointSize();
    kx = backing->scaleX();
    ky = backing->scaleY();
    if (size.width > 0.0 && std::isfinite(size.width) && bs.width > 0.0) kx *= bs.width / size.width;
    if (size.height > 0.0 && std::isfinite(size.height) && bs.height > 0.0) ky *= bs.height / size.height;
    pixelsHigh = backing->pixelsHigh();
  }
  cairo_matrix_t m;
  cairo_matrix_init(&m, kx, 0.0, 0.0, -ky, 0.0, pixelsHigh);
  return m;
}

NSImage::NSImage(CGSize size) : impl_(new (RecycledAllocator<Impl>{}.allocate(1)) Impl()) { impl_->size = size; }
NSImage::NSImage(std::unique_ptr<Impl> impl)
    : impl_(new (RecycledAllocator<Impl>{}.allocate(1)) Impl(std::move(*impl))) {}
NSImage::~NSImage() {
  const bool inBlock = impl_->inBlock;
  impl_->~Impl();
  if (!inBlock) RecycledAllocator<Impl>{}.deallocate(impl_, 1);
}

namespace {

cairo_status_t readFromFile(void* file, unsigned char* data, unsigned int length) {
  return std::fread(data, 1, length, static_cast<std::FILE*>(file)) == length ? CAIRO_STATUS_SUCCESS
                                                                              : CAIRO_STATUS_READ_ERROR;
}

}  // namespace

std::shared_ptr<NSImage> NSImage::initWithContentsOfFile(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return nullptr;
  // A file that declares more pixels than an image may have is refused from its header:
  // a small file can declare gigabytes of pixels, which decoding would allocate first.
  // The header and the pixels are read from the one open file.
  if (auto declared = pngPixelSize(file.get())) {
    int wide = 0, high = 0;
    if (!backingPixelsForSize({static_cast<CGFloat>(declared->wide), static_cast<CGFloat>(declared->high)},
                              &wide, &high)) {
      return nullptr;
    }
  }
  CairoSurfacePtr surface(cairo_image_surface_create_from_png_stream(readFromFile, file.get()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  int wide = cairo_image_surface_get_width(surface.get());
  int high = cairo_image_surface_get_height(surface.get());
  if (cairo_image_surface_get_format(surface.get()) != CAIRO_FORMAT_ARGB32) {
    // Keep one pixel format for every backing.
    CairoSurfacePtr converted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wide, high));
    CairoPtr cr(cairo_create(converted.get()));
    cairo_set_source_surface(cr.get(), surface.get(), 0, 0);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    cr.reset();
    surface = std::move(converted);
  }
  const CGSize size{static_cast<CGFloat>(wide), static_cast<CGFloat>(high)};
  auto backing = std::make_shared<ImageBacking>(std::move(surface), size, 1.0, 1.0);
  auto impl = std::make_unique<Impl>();
  impl->size = size;
  impl->backing = std::move(backing);
  return newImageObject(std::move(impl));
}

std::shared_ptr<NSImage> NSImage::initWithCGImage(const CGImageRef& image, CGSize size) {
  if (!image || !image->impl().backing) return nullptr;
  const auto& pixels = image->impl().backing;
  auto result = newImageObject(
      CGSizeEqualToSize(size, CGSizeZero)
          ? CGSize{static_cast<CGFloat>(pixels->pixelsWide()), static_cast<CGFloat>(pixels->pixelsHigh())}
          : size);
  std::shared_ptr<ImageBacking>& backing = result->impl().backing;
  if (image->impl().provider) {
    // Pixels over a provider's bytes last only as long as their owner keeps the bytes.
    backing = pixels->deepCopy();
    if (!backing) return nullptr;
  } else {
    backing = pixels;  // read-only: lockFocus draws into a copy
  }
  return result;
}

CGSize NSImage::size() const noexcept { return impl().size; }
void NSImage::setSize(CGSize size) noexcept { impl().size = size; }

std::shared_ptr<NSImage> NSImage::copy() const {
  auto copied = newImageObject(impl().size);
  if (impl().backing) copied->impl().backing = impl().backing->deepCopy();
  return copied;
}

void NSImage::lockFocus() {
  // Everything that can fail comes before the graphics state changes: a lockFocus that
  // throws (no memory) leaves the thread's contexts as they were.
  if (impl().backing && impl().backing->isReadOnly()) impl().backing = impl().backing->deepCopy();
  ImageBacking* backing = impl().ensureBacking();
  CairoSurfacePtr surface;
  if (backing) {
    surface.reset(cairo_surface_reference(backing->surface()));
  } else {
    // No pixels to draw into: a surface of no pixels takes the drawing and keeps none.
    surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0));
  }
  auto context = std::make_unique<NSGraphicsContext::Impl>(surface.get(), impl().backing);
  surface.reset();  // the context holds its own reference
  cairo_t* cr = context->cr;
  if (backing) {
    cairo_matrix_t m = impl().pointsToPixels();
    if (isUsableMatrix(m)) {
      cairo_set_matrix(cr, &m);
      // Drawing stays inside the image's size. When that is all of the pixels, the
      // surface's own edges keep it there, and a clip would only slow every draw.
      if (!coversWholeSurface(cr, impl().size, backing->pixelsWide(), backing->pixelsHigh())) {
        cairo_rectangle(cr, 0.0, 0.0, impl().size.width, impl().size.height);
        cairo_clip(cr);
      }
    } else {
      // Points too small for any pixel: the image takes the drawing and keeps none.
      cairo_rectangle(cr, 0.0, 0.0, 0.0, 0.0);
      cairo_clip(cr);
    }
  }
  auto focused = std::make_shared<NSGraphicsContext>(std::move(context));
  NSGraphicsContext::saveGraphicsState();
  NSGraphicsContext::setCurrentContext(std::move(focused));
}

void NSImage::unlockFocus() {
  if (auto current = NSGraphicsContext::currentContext()) current->flushGraphics();
  NSGraphicsContext::restoreGraphicsState();
}

void NSImage::drawAtPoint(CGPoint point, CGRect fromRect, NSCompositingOperation operation,
                          CGFloat fraction) const {
  CGSize extent = isZeroRect(fromRect) ? impl().size : fromRect.size;
  drawInRect({point, extent}, fromRect, operation, fraction, true, nullptr);
}

namespace {

// Destination points -> image points -> backing pixels, for drawing a source rectangle
// of an image into a destination rectangle.
struct DrawTransform {
  cairo_matrix_t toPixels;         // image points to backing pixels
  cairo_matrix_t userToPattern;    // the destination's user space to the source's pixels
  cairo_matrix_t deviceToPattern;  // destination pixels to the source's pixels
};

// Absent when no finite, invertible transform holds the scale (a rectangle or an image
// of next to no points): such a draw is skipped and the context stays usable for the
// next one.
std::optional<DrawTransform> drawTransform(cairo_t* cr, CGRect rect, CGRect from, const cairo_matrix_t& toPixels) {
  DrawTransform t{toPixels, {}, {}};
  double sx = from.size.width / rect.size.width;
  double sy = from.size.height / rect.size.height;
  cairo_matrix_t toImage;
  cairo_matrix_init(&toImage, sx, 0.0, 0.0, sy, from.origin.x - rect.origin.x * sx,
                    from.origin.y - rect.origin.y * sy);
  cairo_matrix_multiply(&t.userToPattern, &toImage, &t.toPixels);
  cairo_get_matrix(cr, &t.deviceToPattern);
  cairo_matrix_invert(&t.deviceToPattern);
  cairo_matrix_multiply(&t.deviceToPattern, &t.deviceToPattern, &t.userToPattern);
  if (!isUsableMatrix(toImage) || !isUsableMatrix(t.toPixels) || !isUsableMatrix(t.userToPattern) ||
      !isUsableMatrix(t.deviceToPattern)) {
    return std::nullopt;
  }
  return t;
}

// Moves the transform's source pixels by the matrix (into a part of the pixels, or a
// reduced copy of them).
void followSource(DrawTransform& t, const cairo_matrix_t& move) {
  cairo_matrix_multiply(&t.userToPattern, &t.userToPattern, &move);
  cairo_matrix_multiply(&t.deviceToPattern, &t.deviceToPattern, &move);
}

// The pattern that draws the source rectangle of the backing. A source rectangle inside
// the image samples only its own pixels, its edges repeated outwards, so that scaling
// neither fades the edges nor bleeds neighbours in; one reaching outside the image
// samples transparency there. A large reduction first averages whole blocks of source
// pixels, so that the filter works only on what is left: as sharp, and much faster than
// filtering the whole reduction (the filter's cost grows with the area it reads per
// pixel).
CairoPatternPtr backingPattern(const ImageBacking& backing, CGRect from, DrawTransform t) {
  cairo_surface_flush(backing.surface());
  CairoSurfacePtr source(cairo_surface_reference(backing.surface()));
  cairo_extend_t extend = CAIRO_EXTEND_NONE;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (sourcePixelsInside(from, t.toPixels, backing.pixelsWide(), backing.pixelsHigh(), &x0, &y0, &x1, &y1)) {
    extend = CAIRO_EXTEND_PAD;
    if (x0 != 0 || y0 != 0 || x1 != backing.pixelsWide() || y1 != backing.pixelsHigh()) {
      source.reset(cairo_surface_create_for_rectangle(backing.surface(), x0, y0, x1 - x0, y1 - y0));
      cairo_matrix_t shift;
      cairo_matrix_init_translate(&shift, -x0, -y0);
      followSource(t, shift);
    }
  }
  if (extend == CAIRO_EXTEND_PAD && t.deviceToPattern.xy == 0.0 && t.deviceToPattern.yx == 0.0 &&
      !isPixelExact(t.deviceToPattern)) {
    const int factorX = wholeReductionFactor(t.deviceToPattern.xx);
    const int factorY = wholeReductionFactor(t.deviceToPattern.yy);
    if (factorX > 1 || factorY > 1) {
      if (CairoSurfacePtr reduced =
              surfaceReducedByWholeFactors(backing.surface(), x0, y0, x1 - x0, y1 - y0, factorX, factorY)) {
        source = std::move(reduced);
        cairo_matrix_t shrink;
        cairo_matrix_init_scale(&shrink, 1.0 / factorX, 1.0 / factorY);
        followSource(t, shrink);
      }
    }
  }
  CairoPatternPtr pattern(cairo_pattern_create_for_surface(source.get()));
  cairo_pattern_set_extend(pattern.get(), extend);
  cairo_pattern_set_matrix(pattern.get(), &t.userToPattern);
  cairo_pattern_set_filter(pattern.get(),
                           isPixelExact(t.deviceToPattern) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  return pattern;
}

}  // namespace

void NSImage::drawInRect(CGRect rect, CGRect fromRect, NSCompositingOperation operation,
                         CGFloat fraction, bool /*respectFlipped*/,
                         const NSImageDrawingHints* /*hints*/) const {
  cairo_t* cr = currentCairo();
  if (!cr) return;
  CGRect from = isZeroRect(fromRect) ? CGRect{{0.0, 0.0}, impl().size} : fromRect;
  if (!isDrawableRect(rect) || !isDrawableRect(from)) return;
  double alpha = std::isnan(fraction) ? 0.0 : std::fmin(std::fmax(fraction, 0.0), 1.0);
  // Only the part of the rectangle that the destination can show is given to cairo.
  const auto shown = rectInsideClip(cr, rect);
  if (!shown) return;
  std::optional<DrawTransform> transform;
  if (impl().backing) {
    transform = drawTransform(cr, rect, from, impl().pointsToPixels());
    if (!transform) return;
  }

  cairo_save(cr);
  cairo_rectangle(cr, shown->origin.x, shown->origin.y, shown->size.width, shown->size.height);
  cairo_clip(cr);
  cairo_set_operator(cr, cairoOperator(operation));
  if (transform) {
    cairo_set_source(cr, backingPattern(*impl().backing, from, *transform).get());
  } else {
    cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.0);  // never drawn into: transparent
  }
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

bool NSImage::hasBacking() const noexcept { return impl().backing != nullptr; }

std::int64_t NSImage::pixelsWide() const noexcept {
  if (impl().backing) return impl().backing->pixelsWide();
  int wide = 0, high = 0;
  return backingPixelsForSize(impl().size, &wide, &high) ? wide : 0;
}

std::int64_t NSImage::pixelsHigh() const noexcept {
  if (impl().backing) return impl().backing->pixelsHigh();
  int wide = 0, high = 0;
  return backingPixelsForSize(impl().size, &wide, &high) ? high : 0;
}

std::optional<NSImagePixel> NSImage::pixelAtPoint(CGPoint point) const {
  CGSize size = impl().size;
  if (!(point.x >= 0.0 && point.y >= 0.0 && point.x < size.width && point.y < size.height)) {
    return std::nullopt;
  }
  if (!impl().backing) return NSImagePixel{};
  cairo_matrix_t m = impl().pointsToPixels();
  cairo_surface_t* surface = impl().backing->surface();
  int wide = impl().backing->pixelsWide();
  int high = impl().backing->pixelsHigh();
  // A point on a pixel edge belongs to the pixel above and to the right of it. The
  // pixel is found in floating point first: a point far beyond the pixels (of an image
  // whose size has grown endless) has no integer column.
  const double column = std::floor(point.x * m.xx);
  const double rowFromBottom = std::floor(point.y * -m.yy);
  if (!(column >= 0.0 && column < wide && rowFromBottom >= 0.0 && rowFromBottom < high)) return std::nullopt;
  const auto x = static_cast<std::int64_t>(column);
  const auto row = std::int64_t{high} - 1 - static_cast<std::int64_t>(rowFromBottom);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data) return NSImagePixel{};
  std::uint32_t argb;
  std::memcpy(&argb, data + row * cairo_image_surface_get_stride(surface) + x * 4, 4);
  std::uint32_t a = argb >> 24;
  auto unpremultiply = [a](std::uint32_t c) -> std::uint8_t {
    return a == 0 ? 0 : static_cast<std::uint8_t>((c * 255 + a / 2) / a);
  };
  return NSImagePixel{unpremultiply((argb >> 16) & 0xFF), unpremultiply((argb >> 8) & 0xFF),
                      unpremultiply(argb & 0xFF), static_cast<std::uint8_t>(a)};
}

namespace {

// Where the PNG encoder's bytes go, and the reason the system gave when a write failed.
struct PNGFileSink {
  int fd = -1;
  int error = 0;
};

cairo_status_t writeToPNGFileSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PNGFileSink*>(closure);
  while (length > 0) {
    const ssize_t n = ::write(sink->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink->error = n < 0 ? errno : ENOSPC;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

std::shared_ptr<NSError> posixError(int code) {
  return NSError::errorWithDomain(NSPOSIXErrorDomain, code, std::strerror(code));
}

}  // namespace

bool NSImage::writeToPNGFile(const std::string& path, std::shared_ptr<NSError>* error) const {
  auto fail = [error](std::shared_ptr<NSError> why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::shared_ptr<ImageBacking> backing = impl().backing;
  if (!backing) backing = ImageBacking::makeForSize(impl().size);  // transparent
  if (!backing || backing->pixelsWide() == 0 || backing->pixelsHigh() == 0) {
    return fail(NSError::errorWithDomain(NSCocoaErrorDomain, NSFileWriteUnknownError, "the image has no pixels"));
  }
  cairo_surface_flush(backing->surface());
  PNGFileSink sink;
  sink.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (sink.fd < 0) return fail(posixError(errno));
  const cairo_status_t status = cairo_surface_write_to_png_stream(backing->surface(), writeToPNGFileSink, &sink);
  if (::close(sink.fd) != 0 && sink.error == 0 && errno != EINTR) sink.error = errno;  // NFS may say it only here
  if (sink.error) return fail(posixError(sink.error));
  if (status != CAIRO_STATUS_SUCCESS) {
    return fail(NSError::errorWithDomain(NSCocoaErrorDomain, NSFileWriteUnknownError, cairo_status_to_string(status)));
  }
  return true;
}
