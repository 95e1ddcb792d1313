#include "platform/appkit/NSImage.h"
#include "platform/appkit/detail/ImageImpl.h"
#include "platform/iconservices/detail/IconRendering.h"

namespace {
constexpr int kIconPoints = 128;
}

std::shared_ptr<NSImage> NSImage::initWithIconRef(const IconRef& iconRef) {
  if (!iconRef) return nullptr;
  auto image = zrkeel::platform::newImageObject(CGSize{kIconPoints, kIconPoints});
  image->impl().backing = zrkeel::platform::renderedIconBacking(*iconRef, kIconPoints);  // read-only, shared
  return image;
}
