#include "platform/appkit/NSImage.h"
#include "platform/appkit/detail/ImageImpl.h"
#include "platform/iconservices/detail/IconRendering.h"

namespace {
constexpr int kIconPoints = 128;
}

std::shared_ptr<NSImage> NSImage::initWithIconRef(const IconRef& iconRef) {
  if (!iconRef) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->size = {kIconPoints, kIconPoints};
  impl->backing = zrkeel::platform::renderedIconBacking(*iconRef, kIconPoints);  // read-only, shared
  return std::make_shared<NSImage>(std::move(impl));
}
