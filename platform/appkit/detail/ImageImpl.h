#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/appkit/NSImage.h"
#include "platform/appkit/detail/RecycledAllocator.h"
#include "platform/coregraphics/detail/ImageBacking.h"

struct ZR_HIDDEN NSImage::Impl {
  CGSize size;
  std::shared_ptr<zrkeel::platform::coregraphics::ImageBacking> backing;
  std::optional<std::string> name;  // in the named-image registry; guarded by its lock

  // The backing, made on demand for the image's size; null when it cannot be had.
  zrkeel::platform::coregraphics::ImageBacking* ensureBacking();
  // Maps the image's points to the backing's pixels (cairo pattern space, y down).
  cairo_matrix_t pointsToPixels() const noexcept;
};

static_assert(sizeof(NSImage::Impl) <= NSImage::kImplSize && alignof(NSImage::Impl) <= alignof(std::max_align_t),
              "NSImage keeps its Impl inside itself: make kImplSize larger");

namespace zrkeel::platform::appkit {

// A new image object in recycled storage: the platform makes one for every icon and
// copy it hands out.
template <typename... Arguments>
std::shared_ptr<NSImage> newImageObject(Arguments&&... arguments) {
  return std::allocate_shared<NSImage>(RecycledAllocator<NSImage>{}, std::forward<Arguments>(arguments)...);
}

}  // namespace zrkeel::platform::appkit
