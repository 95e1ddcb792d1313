#pragma once

#include <memory>

#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// Mirrored and resized copies of an image. Each returns a new image that belongs to the
// caller; the receiver is never changed. A null receiver counts as an empty image of
// size (0, 0).
//
// Nothing throws: without memory to draw, the answer is absent.
namespace ImageResizing {

// A mirrored redraw of the receiver at its own size. horizontally mirrors it top to
// bottom (about the horizontal axis), vertically left to right (about the vertical
// axis); both together turn it by 180 degrees, neither redraws it unmirrored.
ZR_EXPORT std::shared_ptr<NSImage> imageByFlippingWithHorizontally(const std::shared_ptr<NSImage>& receiver,
                                                                   bool horizontally, bool vertically) noexcept;
// Top to bottom: the same as horizontally true, vertically false.
ZR_EXPORT std::shared_ptr<NSImage> imageByFlippingHorizontally(const std::shared_ptr<NSImage>& receiver) noexcept;
// Left to right: the same as horizontally false, vertically true.
ZR_EXPORT std::shared_ptr<NSImage> imageByFlippingVertically(const std::shared_ptr<NSImage>& receiver) noexcept;

// imageRect of the receiver (the whole receiver when zero) stretched over an image of
// the size in points, rendered into a bitmap of size x scale pixels (each side
// truncated toward zero) with the copy operation. Absent when a side of size x scale
// is not finite, lies outside the signed 64-bit range, or truncates to 0 or less, and
// when the bitmap would exceed the drawing layer's pixel limit
// (NSImage::kMaximumPixelCount, NSImage::kMaximumPixelsPerSide).
ZR_EXPORT std::shared_ptr<NSImage> imageResizedToSize(const std::shared_ptr<NSImage>& receiver, CGSize size,
                                                      CGRect imageRect, CGFloat scale) noexcept;

// A square receiver scaled to maxSidelength, up or down; otherwise its centred square,
// scaled down to maxSidelength or kept at its own side, never enlarged. Absent where
// imageResizedToSize(size, imageRect, scale) is.
ZR_EXPORT std::shared_ptr<NSImage> squaredImageResizedToMaxSidelength(const std::shared_ptr<NSImage>& receiver,
                                                                      CGFloat maxSidelength) noexcept;

// The whole receiver with its longer side scaled to maxSidelength, up or down, its
// aspect ratio kept. Absent where imageResizedToSize(size, imageRect, scale) is, which
// includes a receiver of size (0, 0).
ZR_EXPORT std::shared_ptr<NSImage> imageResizedToMaxSidelength(const std::shared_ptr<NSImage>& receiver,
                                                               CGFloat maxSidelength) noexcept;

// imageResizedToSize with the receiver's size times the factor.
ZR_EXPORT std::shared_ptr<NSImage> imageResizedByScalingFactor(const std::shared_ptr<NSImage>& receiver,
                                                               CGFloat factor) noexcept;

// The receiver drawn into an image of the size with source over. A size equal to the
// receiver's or (0, 0) gives a copy of the receiver, pixels unchanged.
ZR_EXPORT std::shared_ptr<NSImage> imageResizedToSize(const std::shared_ptr<NSImage>& receiver, CGSize size) noexcept;

}  // namespace ImageResizing
