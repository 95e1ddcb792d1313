#pragma once

#include <memory>

#include "platform/coregraphics/detail/ImageBacking.h"
#include "platform/iconservices/detail/IconRefImpl.h"

namespace zrkeel::platform::iconservices {

// The icon drawn into a square of pixels x pixels, from the file the theme holds that
// suits that size best (SVG rendered at the size, PNG scaled into it with its aspect
// kept and centred). A file that cannot be drawn, or draws nothing, gives way to the
// theme's next file, then to the next theme's, and in the end to the icon's built-in
// drawing (none for badges, which then draw as transparent). The backing is read-only
// and shared: the pixels of each icon and size are drawn once per process and kept for
// its life, so the pointer owns nothing and copies of it cost no reference counting.
// Null when the size is not drawable.
std::shared_ptr<coregraphics::ImageBacking> renderedIconBacking(const OpaqueIconRef& icon, int pixels);

// What the themes hold for an icon, drawn afresh into a new backing of pixels x pixels
// as above, without the built-in drawing and without keeping it; null when none of the
// files can be drawn (or the size cannot).
std::shared_ptr<coregraphics::ImageBacking> themedIconBacking(const ThemedIcon& icon, int pixels);

}  // namespace zrkeel::platform::iconservices
