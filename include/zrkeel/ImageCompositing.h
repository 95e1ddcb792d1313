#pragma once

#include <memory>
#include <set>
#include <string>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// New images drawn offscreen: swatches, borders, masks, overlays and coloured circles.
// Each returns a new image that belongs to the caller, except where it says otherwise.
// A null image argument counts as an empty image of size (0, 0); a null colour paints
// nothing.
//
// Nothing throws: without memory to draw, the answer is absent.
namespace ImageCompositing {

// An image of the size filled with the colour, its transparency included.
ZR_EXPORT std::shared_ptr<NSImage> imageWithColor(const std::shared_ptr<NSColor>& color,
                                                  CGSize size) noexcept;

// A copy of the image with a border of the width stroked just inside its edges.
ZR_EXPORT std::shared_ptr<NSImage> borderedImageWithImage(const std::shared_ptr<NSImage>& image,
                                                          const std::shared_ptr<NSColor>& borderColor,
                                                          CGFloat borderWidth) noexcept;

// The receiver masked by imageMask, then framed by borderImage at the point.
ZR_EXPORT std::shared_ptr<NSImage> imageWithBorderImage(const std::shared_ptr<NSImage>& receiver,
                                                        const std::shared_ptr<NSImage>& borderImage,
                                                        const std::shared_ptr<NSImage>& imageMask,
                                                        CGPoint point) noexcept;

// The receiver drawn at the point under borderImage, on a canvas of borderImage's size.
// A border image of size (0, 0) gives the receiver itself.
ZR_EXPORT std::shared_ptr<NSImage> imageWithBorderImage(const std::shared_ptr<NSImage>& receiver,
                                                        const std::shared_ptr<NSImage>& borderImage,
                                                        CGPoint point) noexcept;

// A copy of the mask with the receiver drawn into it with source in: the receiver's
// pixels survive where the mask is opaque, weighted by its opacity.
ZR_EXPORT std::shared_ptr<NSImage> imageWithImageMask(const std::shared_ptr<NSImage>& receiver,
                                                      const std::shared_ptr<NSImage>& imageMask) noexcept;

// A copy of the background with the receiver drawn over it, lower-left corners together.
ZR_EXPORT std::shared_ptr<NSImage> imageWithImage(const std::shared_ptr<NSImage>& receiver,
                                                  const std::shared_ptr<NSImage>& background) noexcept;

// The receiver with a filled oval inscribed in rect and a darker outline, one point
// wide, just inside its edge.
ZR_EXPORT std::shared_ptr<NSImage> imageWithColoredCircle(const std::shared_ptr<NSImage>& receiver,
                                                          const std::shared_ptr<NSColor>& color,
                                                          CGRect rect) noexcept;

// Sets the receiver's size to the overlay's (the change stays), then draws the receiver
// and the overlay over it into a new image of that size.
ZR_EXPORT std::shared_ptr<NSImage> imageWithOverlayImage(const std::shared_ptr<NSImage>& receiver,
                                                         const std::shared_ptr<NSImage>& overlay) noexcept;

// Whether the image is large enough to be drawn into: width and height at least 1.0
// (a dimension that is not a number counts as large enough). False for a null image.
ZR_EXPORT bool isLockable(const std::shared_ptr<NSImage>& receiver) noexcept;

// The key paths whose changes change isLockable: {"size"}.
ZR_EXPORT std::set<std::string> keyPathsForValuesAffectingIsLockable() noexcept;

}  // namespace ImageCompositing
