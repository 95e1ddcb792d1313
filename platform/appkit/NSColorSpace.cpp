/*
 * Hands out four shared colour spaces, each created on first request and kept for the life of the
 * process, which is what lets callers compare them by pointer. The model and component count are
 * derived from the profile alone.
 */
#include "zrkeel/platform/appkit/NSColorSpace.h"

std::shared_ptr<NSColorSpace> NSColorSpace::make(Profile profile, std::string name) {
  return std::shared_ptr<NSColorSpace>(new NSColorSpace(profile, std::move(name)));
}

std::shared_ptr<NSColorSpace> NSColorSpace::genericRGBColorSpace() {
  static const auto space = make(Profile::CalibratedRGB, "Generic RGB");
  return space;
}

std::shared_ptr<NSColorSpace> NSColorSpace::sRGBColorSpace() {
  static const auto space = make(Profile::SRGB, "sRGB IEC61966-2.1");
  return space;
}

std::shared_ptr<NSColorSpace> NSColorSpace::adobeRGB1998ColorSpace() {
  static const auto space = make(Profile::AdobeRGB1998, "Adobe RGB (1998)");
  return space;
}

std::shared_ptr<NSColorSpace> NSColorSpace::genericGrayColorSpace() {
  static const auto space = make(Profile::CalibratedWhite, "Generic Gray");
  return space;
}

NSColorSpaceModel NSColorSpace::colorSpaceModel() const noexcept {
  // Any profile other than CalibratedWhite counts as RGB, so a new grey profile would have to be
  // added to this test.
  return profile_ == Profile::CalibratedWhite ? NSColorSpaceModel::Gray : NSColorSpaceModel::RGB;
}

NSInteger NSColorSpace::numberOfColorComponents() const noexcept {
  return colorSpaceModel() == NSColorSpaceModel::Gray ? 1 : 3;
}
