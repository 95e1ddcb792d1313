#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "zrkeel/platform/Export.h"

// Names of the colour spaces that CGColorSpaceCreateWithName knows.
inline constexpr char kCGColorSpaceGenericRGB[] = "kCGColorSpaceGenericRGB";
inline constexpr char kCGColorSpaceSRGB[] = "kCGColorSpaceSRGB";
inline constexpr char kCGColorSpaceGenericGray[] = "kCGColorSpaceGenericGray";

enum CGColorSpaceModel : int {
  kCGColorSpaceModelUnknown = -1,
  kCGColorSpaceModelMonochrome = 0,
  kCGColorSpaceModelRGB = 1,
};

// The colour space of a CoreGraphics image or bitmap context. Pixels and colours in
// these spaces are drawn as they are stored, without conversion between them.
class ZR_EXPORT CGColorSpace {
 public:
  CGColorSpace() = delete;
  CGColorSpace(const CGColorSpace&) = delete;
  CGColorSpace& operator=(const CGColorSpace&) = delete;

  const std::string& name() const noexcept { return name_; }
  CGColorSpaceModel model() const noexcept { return model_; }
  // Colour components without alpha: 3 for RGB, 1 for grey.
  std::size_t numberOfComponents() const noexcept { return model_ == kCGColorSpaceModelRGB ? 3 : 1; }

 private:
  friend std::shared_ptr<CGColorSpace> CGColorSpaceCreateWithName(std::string_view name);
  CGColorSpace(std::string name, CGColorSpaceModel model) : name_(std::move(name)), model_(model) {}

  std::string name_;
  CGColorSpaceModel model_;
};

using CGColorSpaceRef = std::shared_ptr<CGColorSpace>;

// A new colour space of one of the names above; absent for any other name.
ZR_EXPORT CGColorSpaceRef CGColorSpaceCreateWithName(std::string_view name);
// 0 and kCGColorSpaceModelUnknown for an absent space.
ZR_EXPORT std::size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space) noexcept;
ZR_EXPORT CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space) noexcept;
