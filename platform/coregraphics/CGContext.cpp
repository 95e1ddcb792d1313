/*
 * Draws rectangles and images through cairo behind the CGContext functions. A bitmap context wraps
 * an image surface, over the caller's memory or pixels of its own, and a flipping matrix gives it
 * a lower-left origin. The fill and stroke colours live in the Impl's state rather than in cairo,
 * so a fill or stroke sets its source afresh inside its own cairo save and restore. Saving the
 * graphics state therefore pushes two stacks, cairo's and the colours', which must stay equally
 * deep.
 */
#include "zrkeel/platform/coregraphics/CGContext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/coregraphics/detail/CGContextImpl.h"
#include "platform/coregraphics/detail/CGImageImpl.h"
#include "platform/coregraphics/detail/DrawableGeometry.h"
#include "platform/coregraphics/detail/OwnedSurface.h"

using zrkeel::platform::coregraphics::fitsDeviceRange;
using zrkeel::platform::coregraphics::isUsableMatrix;
using zrkeel::platform::coregraphics::rectInsideClip;
using zrkeel::platform::coregraphics::surfaceWithOwnedPixels;

namespace zrkeel::platform::coregraphics {

// Does not report failure: cairo_create answers with a context in an error state, so a caller
// checks cairo_status, as CGBitmapContextCreate does.
std::shared_ptr<CGContext> makeCairoContext(cairo_surface_t* surface, std::shared_ptr<void> keepAlive) {
  return std::make_shared<CGContext>(std::make_unique<CGContext::Impl>(surface, std::move(keepAlive)));
}

}  // namespace zrkeel::platform::coregraphics

// cairo_create takes its own reference to the surface, so the caller may drop its one afterwards.
// The owner is held only to keep something alive as long as the context.
CGContext::Impl::Impl(cairo_surface_t* surface, std::shared_ptr<void> keepAlive)
    : cr(cairo_create(surface)), owner(std::move(keepAlive)) {}

CGContext::CGContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because the header only declares Impl, and unique_ptr needs the complete type to
// delete it.
CGContext::~CGContext() = default;

namespace {


bool isFiniteRect(CGRect r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height);
}

// Whether a matrix maps device pixels onto pattern pixels one to one.
bool isPixelExact(const cairo_matrix_t& m) {
  // Inverting and multiplying matrices leaves rounding noise, so an offset of 5.0000000001 still
  // counts as whole, while 5.5 does not.
  auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-9; };
  return m.xy == 0.0 && m.yx == 0.0 && m.xx == 1.0 && m.yy == 1.0 && whole(m.x0) && whole(m.y0);
}

// NaN is caught first because clamping would let it through; 1.5 becomes 1 and -0.2 becomes 0.
double unit(CGFloat v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

void setColor(double (&to)[4], CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
  to[0] = unit(red);
  to[1] = unit(green);
  to[2] = unit(blue);
  to[3] = unit(alpha);
}

// The surface is borrowed from the cairo context, so callers must not destroy it. Null stands for
// both an absent context and one that is not a bitmap, which lets the accessors below treat any
// surface they get as an image surface.
cairo_surface_t* bitmapSurface(const CGContextRef& context) noexcept {
  if (!context || !context->impl().isBitmap) return nullptr;
  return cairo_get_target(context->impl().cr.get());
}

}  // namespace

// Checks every argument before anything is created, then builds the surface, the context over it
// and the flipped matrix. Each failure returns null, and the smart pointers release what was made
// so far.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo) {
  constexpr std::size_t kBytesPerPixel = 4;
  if (width == 0 || height == 0) return nullptr;
  // The limit also keeps the later casts to int in range.
  if (width > kCGImageMaximumPixelsPerSide || height > kCGImageMaximumPixelsPerSide) return nullptr;
  if (bitsPerComponent != 8 || CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB) return nullptr;
  cairo_format_t format;
  if (bitmapInfo == (kCGBitmapByteOrder32Host | kCGImageAlphaNoneSkipFirst)) {
    format = CAIRO_FORMAT_RGB24;
  } else if (bitmapInfo == (kCGBitmapByteOrder32Host | kCGImageAlphaPremultipliedFirst)) {
    format = CAIRO_FORMAT_ARGB32;
  } else {
    return nullptr;
  }
  // Only null data gets a default, 40 bytes for a width of 10. With caller data a 0 stays 0 and
  // fails the next check, being less than 40.
  if (bytesPerRow == 0 && !data) bytesPerRow = width * kBytesPerPixel;
  if (bytesPerRow % kBytesPerPixel != 0 || bytesPerRow < width * kBytesPerPixel || bytesPerRow > INT_MAX) {
    return nullptr;
  }
  // Null data passes, since its address counts as 0.
  if (reinterpret_cast<std::uintptr_t>(data) % kBytesPerPixel != 0) return nullptr;
  const int wide = static_cast<int>(width), high = static_cast<int>(height), stride = static_cast<int>(bytesPerRow);
  zrkeel::platform::CairoSurfacePtr surface;
  if (data) {
    surface.reset(
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), format, wide, high, stride));
    // On failure cairo hands back a surface in an error state, not null, so the status has to be
    // asked for.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  } else {
    surface = surfaceWithOwnedPixels(format, wide, high, stride);
    if (!surface) return nullptr;
  }
  // The context holds a reference of its own.
  std::shared_ptr<CGContext> context = zrkeel::platform::coregraphics::makeCairoContext(surface.get(), nullptr);
  surface.reset();
  CGContext::Impl& impl = context->impl();
  if (cairo_status(impl.cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Until this is set, bitmapSurface answers null for the context.
  impl.isBitmap = true;
  impl.bitmapInfo = bitmapInfo;
  // Lower-left origin, one unit per pixel.
  cairo_matrix_t m;
  // Device y becomes high - y: in a context 100 pixels high, user y 0 lands on the bottom edge at
  // 100 and user y 100 on the top edge at 0.
  cairo_matrix_init(&m, 1.0, 0.0, 0.0, -1.0, 0.0, high);
  cairo_set_matrix(impl.cr.get(), &m);
  return context;
}

void* CGBitmapContextGetData(const CGContextRef& context) noexcept {
  cairo_surface_t* surface = bitmapSurface(context);
  if (!surface) return nullptr;
  // Cairo may still hold drawing back; the flush completes it before the caller reads the memory.
  cairo_surface_flush(surface);
  return cairo_image_surface_get_data(surface);
}

std::size_t CGBitmapContextGetWidth(const CGContextRef& context) noexcept {
  cairo_surface_t* surface = bitmapSurface(context);
  return surface ? static_cast<std::size_t>(cairo_image_surface_get_width(surface)) : 0;
}

std::size_t CGBitmapContextGetHeight(const CGContextRef& context) noexcept {
  cairo_surface_t* surface = bitmapSurface(context);
  return surface ? static_cast<std::size_t>(cairo_image_surface_get_height(surface)) : 0;
}

std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& context) noexcept {
  cairo_surface_t* surface = bitmapSurface(context);
  return surface ? static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) : 0;
}

CGBitmapInfo CGBitmapContextGetBitmapInfo(const CGContextRef& context) noexcept {
  return bitmapSurface(context) ? context->impl().bitmapInfo : 0;
}

// Builds a matrix from user space to image pixels, clips to the visible part of the rectangle and
// paints the image as a pattern through that clip. The checks that can refuse the call all come
// before cairo's state is touched.
void CGContextDrawImage(const CGContextRef& context, CGRect rect, const CGImageRef& image) {
  if (!context || !image || !image->impl().backing) return;
  rect = CGRectStandardize(rect);
  // The sizes are divisors below, so zero must not get past here.
  if (!isFiniteRect(rect) || !(rect.size.width > 0.0) || !(rect.size.height > 0.0)) return;
  cairo_t* cr = context->impl().cr.get();
  const auto& pixels = *image->impl().backing;
  cairo_surface_t* surface = pixels.surface();
  const double wide = pixels.pixelsWide(), high = pixels.pixelsHigh();
  // Image pixels per user unit: 200 pixels across a width of 100 give 2.
  const double kx = wide / rect.size.width, ky = high / rect.size.height;
  // User space (y up) onto the image's pixels (top row first).
  cairo_matrix_t userToPattern;
  // The negative y scale turns the image upright. For 20 rows in a rectangle at y 10 with height
  // 10, ky is 2 and the offset 40, so the top edge, y 20, maps to row 0 and the bottom edge, y 10,
  // to row 20.
  cairo_matrix_init(&userToPattern, kx, 0.0, 0.0, -ky, -rect.origin.x * kx,
                    (rect.origin.y + rect.size.height) * ky);

  // A tiny but positive size can push a scale to infinity, and cairo needs an invertible pattern
  // matrix.
  if (!isUsableMatrix(userToPattern)) return;
  const auto shown = rectInsideClip(cr, rect);
  if (!shown) return;

  // Bytes of a provider may have changed since the last draw; pixels of a bitmap may
  // still be waiting in cairo.
  if (image->impl().provider) {
    cairo_surface_mark_dirty(surface);
  } else {
    cairo_surface_flush(surface);
  }
  cairo_save(cr);
  cairo_rectangle(cr, shown->origin.x, shown->origin.y, shown->size.width, shown->size.height);
  // The padded pattern has no end, so without this clip the paint would cover everything the
  // context can reach.
  cairo_clip(cr);
  zrkeel::platform::CairoPatternPtr owned(cairo_pattern_create_for_surface(surface));
  cairo_pattern_t* pattern = owned.get();
  // Cairo's pattern matrix runs from user space to the pattern, not the other way round, so
  // userToPattern goes in as it is.
  cairo_pattern_set_matrix(pattern, &userToPattern);
  // Edges repeat outwards, so that scaling does not fade them into transparency.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_matrix_t deviceToPattern;
  cairo_get_matrix(cr, &deviceToPattern);
  cairo_matrix_invert(&deviceToPattern);
  // The first operand is applied first: device to user, then user to pattern. In a bitmap context
  // with its initial matrix the two flips cancel, so an unscaled image at whole coordinates comes
  // out exact.
  cairo_matrix_multiply(&deviceToPattern, &deviceToPattern, &userToPattern);
  const bool exact = isPixelExact(deviceToPattern);
  cairo_pattern_set_filter(pattern,
                           exact || !image->impl().shouldInterpolate ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_set_source(cr, pattern);
  // The source holds its own reference to the pattern by now.
  owned.reset();
  // Over an opaque image, source over is a copy; cairo copies an unscaled one row by row.
  const bool opaque = image->alphaInfo() == kCGImageAlphaNoneSkipFirst;
  // The source operator still replaces pixels only within the clip set above.
  cairo_set_operator(cr, opaque ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Pushes cairo's state, with its transform and clip, together with the colours kept beside it.
void CGContextSaveGState(const CGContextRef& context) {
  if (!context) return;
  auto& impl = context->impl();
  cairo_save(impl.cr.get());
  impl.saved.push_back(impl.state);
}

void CGContextRestoreGState(const CGContextRef& context) {
  // A cairo_restore without a matching save would put the cairo context into a lasting error
  // state, and later drawing would do nothing.
  if (!context || context->impl().saved.empty()) return;
  auto& impl = context->impl();
  cairo_restore(impl.cr.get());
  impl.state = impl.saved.back();
  impl.saved.pop_back();
}

// Only records the colour; cairo sees it at the next fill.
void CGContextSetRGBFillColor(const CGContextRef& context, CGFloat red, CGFloat green, CGFloat blue,
                              CGFloat alpha) {
  if (context) setColor(context->impl().state.fill, red, green, blue, alpha);
}

void CGContextSetRGBStrokeColor(const CGContextRef& context, CGFloat red, CGFloat green, CGFloat blue,
                                CGFloat alpha) {
  if (context) setColor(context->impl().state.stroke, red, green, blue, alpha);
}

// Fills just the part that rectInsideClip returns, which leaves the picture the same because a
// fill has no edges of its own to draw.
void CGContextFillRect(const CGContextRef& context, CGRect rect) {
  if (!context) return;
  // A negative size is turned round: x 10 with width -4 becomes x 6 with width 4.
  rect = CGRectStandardize(rect);
  cairo_t* cr = context->impl().cr.get();
  if (!isFiniteRect(rect)) return;
  const auto shown = rectInsideClip(cr, rect);
  if (!shown) return;
  const auto& c = context->impl().state.fill;
  cairo_save(cr);
  // Set explicitly, so the result does not depend on the operator the cairo context holds.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
  cairo_rectangle(cr, shown->origin.x, shown->origin.y, shown->size.width, shown->size.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Unlike a fill, the rectangle is not cut down to the clip, since the cut edges would be stroked
// as if they belonged to the outline. An outline that does not fit is left out whole.
void CGContextStrokeRectWithWidth(const CGContextRef& context, CGRect rect, CGFloat width) {
  if (!context || !isFiniteRect(rect) || !std::isfinite(width) || !(width > 0.0)) return;
  cairo_t* cr = context->impl().cr.get();
  // An outline beyond the fixed-point range would wrap around into the picture.
  const CGRect r = CGRectStandardize(rect);
  if (!fitsDeviceRange(cr, CGRectGetMinX(r), CGRectGetMinY(r), CGRectGetMaxX(r), CGRectGetMaxY(r), width)) {
    return;
  }
  const auto& c = context->impl().state.stroke;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
  // The width is in user units, so the current transform scales it.
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // The rectangle goes in as given; with a negative size cairo traces the same outline in another
  // direction.
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_stroke(cr);
  cairo_restore(cr);
}
