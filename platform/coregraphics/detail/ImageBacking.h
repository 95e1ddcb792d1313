#pragma once

#include <cairo.h>

#include <memory>

#include "zrkeel/platform/geometry/CGGeometry.h"
#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::coregraphics {

// The pixels of an image: a cairo image surface, and the extent in points that those
// pixels were made for. The pixels are anchored at the lower left: the point (x, y) of
// the backing lies on the pixel (x * scaleX, heightInPixels - y * scaleY). Backings
// made here are ARGB32 (premultiplied); one over a data provider's bytes may be RGB24.
class ImageBacking {
 public:
  ImageBacking(CairoSurfacePtr surface, CGSize pointSize, double scaleX, double scaleY);
  ImageBacking(const ImageBacking&) = delete;
  ImageBacking& operator=(const ImageBacking&) = delete;

  // A backing of one pixel per point for the size, or null when the size is not
  // drawable (see backingPixelsForSize) or the memory cannot be had.
  static std::shared_ptr<ImageBacking> makeForSize(CGSize size);
  // An ARGB32 copy of the pixels (opaque where the backing has no alpha), or null when
  // the memory cannot be had.
  std::shared_ptr<ImageBacking> deepCopy() const;

  cairo_surface_t* surface() const noexcept { return surface_.get(); }
  CGSize pointSize() const noexcept { return pointSize_; }
  double scaleX() const noexcept { return scaleX_; }
  double scaleY() const noexcept { return scaleY_; }
  int pixelsWide() const noexcept;
  int pixelsHigh() const noexcept;

  // Pixels shared with an immutable image (a CGImage): whoever wants to draw into them
  // draws into a deepCopy instead, which is not read-only.
  bool isReadOnly() const noexcept { return readOnly_; }
  void markReadOnly() noexcept { readOnly_ = true; }

 private:
  CairoSurfacePtr surface_;
  CGSize pointSize_;
  double scaleX_;
  double scaleY_;
  bool readOnly_ = false;
};

// Whether a size may get a backing (finite, not negative, within the pixel limits of
// CGImage.h), and its pixel count when it may.
bool backingPixelsForSize(CGSize size, int* wide, int* high) noexcept;

}  // namespace zrkeel::platform::coregraphics
