#include "platform/coregraphics/CGImage.h"

#include "platform/coregraphics/detail/CGImageImpl.h"

CGImage::CGImage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CGImage::~CGImage() = default;

std::size_t CGImage::width() const noexcept {
  return impl_->backing ? static_cast<std::size_t>(impl_->backing->pixelsWide()) : 0;
}

std::size_t CGImage::height() const noexcept {
  return impl_->backing ? static_cast<std::size_t>(impl_->backing->pixelsHigh()) : 0;
}

std::size_t CGImage::bytesPerRow() const noexcept {
  if (!impl_->backing) return 0;
  return static_cast<std::size_t>(cairo_image_surface_get_stride(impl_->backing->surface()));
}

std::size_t CGImageGetWidth(const CGImageRef& image) noexcept { return image ? image->width() : 0; }
std::size_t CGImageGetHeight(const CGImageRef& image) noexcept { return image ? image->height() : 0; }
std::size_t CGImageGetBitsPerComponent(const CGImageRef& image) noexcept {
  return image ? image->bitsPerComponent() : 0;
}
std::size_t CGImageGetBitsPerPixel(const CGImageRef& image) noexcept {
  return image ? image->bitsPerPixel() : 0;
}
std::size_t CGImageGetBytesPerRow(const CGImageRef& image) noexcept {
  return image ? image->bytesPerRow() : 0;
}
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image) noexcept {
  return image ? image->alphaInfo() : kCGImageAlphaNone;
}
