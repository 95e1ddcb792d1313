/*
 * Makes colour spaces from their names and answers queries about them, accepting an absent space.
 */
#include "zrkeel/platform/coregraphics/CGColorSpace.h"

CGColorSpaceRef CGColorSpaceCreateWithName(std::string_view name) {
  CGColorSpaceModel model = kCGColorSpaceModelUnknown;
  if (name == kCGColorSpaceGenericRGB || name == kCGColorSpaceSRGB) {
    model = kCGColorSpaceModelRGB;
  } else if (name == kCGColorSpaceGenericGray) {
    model = kCGColorSpaceModelMonochrome;
  } else {
    return nullptr;
  }
  // The constructor is private and open to this friend, which std::make_shared is not. Equal names
  // still give separate objects.
  return std::shared_ptr<CGColorSpace>(new CGColorSpace(std::string(name), model));
}

std::size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space) noexcept {
  return space ? space->numberOfComponents() : 0;
}

CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space) noexcept {
  return space ? space->model() : kCGColorSpaceModelUnknown;
}
