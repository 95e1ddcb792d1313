/*
 * Puts an icon's shared read-only pixels behind a new 128-point image; the null given for an
 * absent icon lets a caller put something else in its place.
 */
#include "zrkeel/platform/appkit/NSImage.h"
#include "platform/appkit/detail/ImageImpl.h"
#include "platform/iconservices/detail/IconRendering.h"

using zrkeel::platform::appkit::newImageObject;
using zrkeel::platform::iconservices::renderedIconBacking;

namespace {
constexpr int kIconPoints = 128;
}

std::shared_ptr<NSImage> NSImage::initWithIconRef(const IconRef& iconRef) {
  if (!iconRef) return nullptr;
  auto image = newImageObject(CGSize{kIconPoints, kIconPoints});
  image->impl().backing = renderedIconBacking(*iconRef, kIconPoints);  // read-only, shared
  return image;
}
