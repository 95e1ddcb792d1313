#pragma once

#include <cstddef>
#include <memory>

#include "zrkeel/platform/coregraphics/CGColorSpace.h"
#include "zrkeel/platform/coregraphics/CGImage.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// A CoreGraphics drawing destination with its drawing state (fill and stroke colours,
// transform, clip). User space has its origin at the lower left with y growing upwards:
// in pixels for a bitmap context, in the points of the focused image for the context of
// an NSGraphicsContext (NSGraphicsContext::CGContext), whose state it shares.
class ZR_EXPORT CGContext {
 public:
  struct Impl;

  CGContext() = delete;
  explicit CGContext(std::unique_ptr<Impl> impl);
  ~CGContext();
  CGContext(const CGContext&) = delete;
  CGContext& operator=(const CGContext&) = delete;

  Impl& impl() const noexcept { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

using CGContextRef = std::shared_ptr<CGContext>;

// A context that draws into width x height pixels, the top row first. With data it draws
// into the caller's memory, which must stay valid for the context's life; with null
// data the context holds zeroed pixels of its own. What it can hold: 8 bits per
// component, an RGB colour space, 32-bit pixels of the host byte order
// (kCGBitmapByteOrder32Host) with kCGImageAlphaNoneSkipFirst or
// kCGImageAlphaPremultipliedFirst, bytesPerRow a multiple of 4 and at least 4 x width
// (0 with null data: 4 x width). Absent for anything else, and for a width or height of
// 0 or above kCGImageMaximumPixelsPerSide.
ZR_EXPORT CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                             std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                             const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo);
// The pixels of a bitmap context, with drawing so far written into them; null and 0 for
// an absent context and for one that is not a bitmap context.
ZR_EXPORT void* CGBitmapContextGetData(const CGContextRef& context) noexcept;
ZR_EXPORT std::size_t CGBitmapContextGetWidth(const CGContextRef& context) noexcept;
ZR_EXPORT std::size_t CGBitmapContextGetHeight(const CGContextRef& context) noexcept;
ZR_EXPORT std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& context) noexcept;
ZR_EXPORT CGBitmapInfo CGBitmapContextGetBitmapInfo(const CGContextRef& context) noexcept;

// Draws the whole image scaled into the rectangle, its top row at the top, composited
// source over; smoothed when it is scaled and the image interpolates, pixel for pixel
// when it is not scaled. The image's pixels are read as they are at the call. Nothing
// for an absent context or image, for a rectangle that is empty or not finite, and for
// one so far from the image's size that no finite transform scales between them.
ZR_EXPORT void CGContextDrawImage(const CGContextRef& context, CGRect rect, const CGImageRef& image);

// Push and pop the drawing state; a restore without a save does nothing.
ZR_EXPORT void CGContextSaveGState(const CGContextRef& context);
ZR_EXPORT void CGContextRestoreGState(const CGContextRef& context);

// Colours are device components from 0 to 1 (clamped), drawn as they are given.
ZR_EXPORT void CGContextSetRGBFillColor(const CGContextRef& context, CGFloat red, CGFloat green, CGFloat blue,
                                        CGFloat alpha);
ZR_EXPORT void CGContextSetRGBStrokeColor(const CGContextRef& context, CGFloat red, CGFloat green,
                                          CGFloat blue, CGFloat alpha);
// Fills the rectangle with the fill colour, source over.
ZR_EXPORT void CGContextFillRect(const CGContextRef& context, CGRect rect);
// Strokes the rectangle's outline with the stroke colour, the line centred on its edges;
// nothing for an outline millions of pixels away from the destination's.
ZR_EXPORT void CGContextStrokeRectWithWidth(const CGContextRef& context, CGRect rect, CGFloat width);
