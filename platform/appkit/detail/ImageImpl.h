#pragma once

#include <cairo.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

#include "zrkeel/platform/appkit/NSImage.h"
#include "platform/appkit/detail/RecycledAllocator.h"
#include "platform/coregraphics/detail/ImageBacking.h"

struct ZR_HIDDEN NSImage::Impl {
  CGSize size;
  std::shared_ptr<zrkeel::platform::coregraphics::ImageBacking> backing;
  std::optional<std::string> name;  // in the named-image registry; guarded by its lock
  bool inBlock = false;             // built in the image's Block, and freed with it

  // The backing, made on demand for the image's size; null when it cannot be had.
  zrkeel::platform::coregraphics::ImageBacking* ensureBacking();
  // Maps the image's points to the backing's pixels (cairo pattern space, y down).
  cairo_matrix_t pointsToPixels() const noexcept;
};

static_assert(std::is_nothrow_default_constructible_v<NSImage::Impl> &&
                  std::is_nothrow_move_constructible_v<NSImage::Impl>,
              "NSImage builds its Impl in storage it has just taken, with nothing to undo");

struct ZR_HIDDEN NSImage::Block {
  explicit Block(CGSize size) noexcept : image(new (implStorage) Impl{size, {}, {}, true}) {}
  explicit Block(std::unique_ptr<Impl> impl) noexcept : image(new (implStorage) Impl(std::move(*impl))) {
    image.impl_->inBlock = true;
  }

  alignas(Impl) unsigned char implStorage[sizeof(Impl)];
  NSImage image;  // destroys the Impl, which the Block's storage frees
};

namespace zrkeel::platform::appkit {

// A new image object, with its Impl, in one block of recycled storage: the platform
// makes one for every icon and copy it hands out.
template <typename Argument>
std::shared_ptr<NSImage> newImageObject(Argument&& argument) {
  auto block = std::allocate_shared<NSImage::Block>(RecycledAllocator<NSImage::Block>{},
                                                    std::forward<Argument>(argument));
  NSImage* image = &block->image;
  return std::shared_ptr<NSImage>(std::move(block), image);
}

}  // namespace zrkeel::platform::appkit
