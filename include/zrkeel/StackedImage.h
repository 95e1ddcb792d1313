#pragma once

#include <memory>

#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// A pile of stackCount copies of one picture, each shifted by a fixed step (dx, dy)
// from the one in front of it. The picture is (w + stackCount x dx) x
// (h + stackCount x dy) for a source of w x h; the copies lie at i x (dx, dy) for
// i = stackCount down to 1, drawn whole, unscaled and with source over in that order, so
// that the copy at (dx, dy) lies on top and no copy lies at the origin. Negative steps
// shrink the picture and cut off what falls outside it. The source is not changed; a
// null source counts as an empty image of size (0, 0).
//
// A stackCount below 1 draws no copy: the result is a transparent image of the source's
// size. So many copies that they could not be drawn in reasonable time give no image:
// the result is absent (a null pointer), as for other sizes beyond the drawing limits.
// That is a stackCount above kMaximumStackCount, a source size that is not a number, or
// copies whose drawing takes more than kMaximumStackArea pixels: each copy counts the
// square points it covers or the pixels it is drawn from, whichever is more.
//
// Nothing throws: without memory to draw, the answer is absent.
namespace StackedImage {

// With steps of a point or more, no larger count fits the drawing layer's widest image.
inline constexpr NSInteger kMaximumStackCount = 32767;
// The drawing layer's pixel limit: the pixels of its largest image.
inline constexpr CGFloat kMaximumStackArea = 268435456.0;

// Steps offsetFactor x w in both directions: one step taken from the width.
ZR_EXPORT std::shared_ptr<NSImage> stackedImageWithImageOffsetFactor(const std::shared_ptr<NSImage>& image,
                                                                     CGFloat offsetFactor, NSInteger stackCount) noexcept;
// Steps offset in both directions.
ZR_EXPORT std::shared_ptr<NSImage> stackedImageWithImageOffset(const std::shared_ptr<NSImage>& image,
                                                               CGFloat offset, NSInteger stackCount) noexcept;
// Steps horizontalOffsetFactor x w and verticalOffsetFactor x h.
ZR_EXPORT std::shared_ptr<NSImage> stackedImageWithImageHorizontalOffsetFactor(
    const std::shared_ptr<NSImage>& image, CGFloat horizontalOffsetFactor, CGFloat verticalOffsetFactor,
    NSInteger stackCount) noexcept;
// Steps horizontalOffset and verticalOffset.
ZR_EXPORT std::shared_ptr<NSImage> stackedImageWithImageHorizontalOffset(const std::shared_ptr<NSImage>& image,
                                                                         CGFloat horizontalOffset,
                                                                         CGFloat verticalOffset,
                                                                         NSInteger stackCount) noexcept;

}  // namespace StackedImage
