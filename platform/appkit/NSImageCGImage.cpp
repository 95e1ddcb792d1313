#include "zrkeel/platform/appkit/NSImage.h"
#include "platform/appkit/detail/ImageImpl.h"
#include "platform/coregraphics/detail/CGImageImpl.h"

CGImageRef NSImage::CGImageForProposedRect(CGRect* /*proposedDestRect*/,
                                           const std::shared_ptr<NSGraphicsContext>& /*context*/,
                                           const NSImageDrawingHints* /*hints*/) const {
  std::shared_ptr<zrkeel::platform::coregraphics::ImageBacking> pixels = impl().backing;
  if (!pixels) return nullptr;
  if (!pixels->isReadOnly()) {
    // The image may still be drawn into: the CGImage gets pixels of its own.
    pixels = pixels->deepCopy();
    if (!pixels) return nullptr;
    pixels->markReadOnly();
  }
  auto impl = std::make_unique<CGImage::Impl>();
  impl->backing = std::move(pixels);
  return std::make_shared<CGImage>(std::move(impl));
}
