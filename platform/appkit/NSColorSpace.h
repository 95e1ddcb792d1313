#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/Export.h"

enum class NSColorSpaceModel { Gray, RGB };

// A colour space. The spaces are process-wide singletons: compare them by identity.
class ZR_EXPORT NSColorSpace {
 public:
  // Which profile a space stands for; it decides the conversion when a colour is drawn.
  enum class Profile {
    CalibratedRGB,  // drawn as sRGB
    SRGB,
    AdobeRGB1998,
    CalibratedWhite,  // grey levels of the named colours, drawn as sRGB grey
  };

  NSColorSpace() = delete;

  static std::shared_ptr<NSColorSpace> genericRGBColorSpace();  // the calibrated RGB space
  static std::shared_ptr<NSColorSpace> sRGBColorSpace();
  static std::shared_ptr<NSColorSpace> adobeRGB1998ColorSpace();
  static std::shared_ptr<NSColorSpace> genericGrayColorSpace();  // the calibrated white space

  NSColorSpaceModel colorSpaceModel() const noexcept;
  // Colour components without alpha: 3 for RGB, 1 for grey.
  NSInteger numberOfColorComponents() const noexcept;
  const std::string& localizedName() const noexcept { return name_; }
  Profile profile() const noexcept { return profile_; }

 private:
  NSColorSpace(Profile profile, std::string name) : profile_(profile), name_(std::move(name)) {}
  static std::shared_ptr<NSColorSpace> make(Profile profile, std::string name);

  Profile profile_;
  std::string name_;
};
