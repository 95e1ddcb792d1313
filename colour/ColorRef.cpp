/*
 * Turns colour bytes, packed numbers and hex text into NSColor objects. Text is scanned to a
 * number, the number is split into three bytes, and the bytes end in colorWithRedByte, which
 * scales them and picks the colour space. The calibrated functions pass no space and the Adobe
 * ones pass Adobe RGB (1998); the forms without an alpha argument use 1.0. Nothing is kept between
 * calls.
 */
#include "zrkeel/ColorRef.h"

#include "platform/detail/Boundary.h"
#include "zrkeel/platform/foundation/NSScanner.h"

namespace ColorRef {
namespace {

struct Bytes {
  std::uint64_t red, green, blue;
};

// Only the three low bytes count; the fourth byte and everything above are dropped.
Bytes rgbBytes(std::uint64_t hex) {
  // Red is the lowest byte here: 0x112233 gives red 0x33, green 0x22 and blue 0x11.
  auto low = static_cast<std::uint32_t>(hex);
  return {low & 0xFF, (low >> 8) & 0xFF, (low >> 16) & 0xFF};
}

// The same split with its ends swapped, so red comes from bits 16 to 23: 0x112233 gives red 0x11,
// green 0x22 and blue 0x33.
Bytes bgrBytes(std::uint64_t hex) {
  Bytes b = rgbBytes(hex);
  return {b.blue, b.green, b.red};
}

// Absent text is scanned as an empty string, so it takes the failed-scan path and the callers make
// opaque black from it.
unsigned int scanLeadingHex(const std::optional<std::string>& text) {
  unsigned int number = 0;
  auto scanner = NSScanner::scannerWithString(text.value_or(std::string()));
  scanner->scanHexInt(&number);  // a failed scan leaves the preset 0
  return number;
}

}  // namespace

std::shared_ptr<NSColor> colorWithRedByte(std::uint64_t red, std::uint64_t green,
                                          std::uint64_t blue, CGFloat alpha,
                                          const std::shared_ptr<NSColorSpace>& colorSpace) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSColor> {
    // Nothing is clamped here: 255 becomes 1.0, but 510 becomes 2.0 and goes on to NSColor like
    // that.
    const CGFloat r = static_cast<double>(red) / 255.0;
    const CGFloat g = static_cast<double>(green) / 255.0;
    const CGFloat b = static_cast<double>(blue) / 255.0;
    // An RGB space takes the three fractions as its own components, without conversion, so the
    // same bytes can look different in two RGB spaces.
    if (colorSpace && colorSpace->colorSpaceModel() == NSColorSpaceModel::RGB) {
      const CGFloat components[4] = {r, g, b, alpha};
      return NSColor::colorWithColorSpace(colorSpace, components, 4);
    }
    auto calibrated = NSColor::colorWithCalibratedRed(r, g, b, alpha);
    // A space without red, green and blue components (grey) cannot hold the three as
    // they are: the colour is converted into it rather than lost.
    if (colorSpace) return calibrated->colorUsingColorSpace(colorSpace);
    return calibrated;
  });
}

std::shared_ptr<NSColor> colorWithCalibratedRedByte(std::uint64_t red, std::uint64_t green,
                                                    std::uint64_t blue, CGFloat alpha) noexcept {
  return colorWithRedByte(red, green, blue, alpha, nullptr);
}

std::shared_ptr<NSColor> colorWithCalibratedRedByte(std::uint64_t red, std::uint64_t green,
                                                    std::uint64_t blue) noexcept {
  return colorWithCalibratedRedByte(red, green, blue, 1.0);
}

std::shared_ptr<NSColor> colorWithAdobeRedByte(std::uint64_t red, std::uint64_t green,
                                               std::uint64_t blue, CGFloat alpha) noexcept {
  // Fetching the space can fail outside the guard in colorWithRedByte, so it needs this one. A
  // null space would give a calibrated colour.
  return zrkeel::platform::guarded(
      [&] { return colorWithRedByte(red, green, blue, alpha, NSColorSpace::adobeRGB1998ColorSpace()); });
}

std::shared_ptr<NSColor> colorWithAdobeRedByte(std::uint64_t red, std::uint64_t green,
                                               std::uint64_t blue) noexcept {
  return colorWithAdobeRedByte(red, green, blue, 1.0);
}

std::shared_ptr<NSColor> colorWithHexRGB(std::uint64_t hex, CGFloat alpha) noexcept {
  Bytes b = rgbBytes(hex);
  return colorWithCalibratedRedByte(b.red, b.green, b.blue, alpha);
}

std::shared_ptr<NSColor> colorWithHexRGB(std::uint64_t hex) noexcept { return colorWithHexRGB(hex, 1.0); }

std::shared_ptr<NSColor> colorWithHexBGR(std::uint64_t hex, CGFloat alpha) noexcept {
  Bytes b = bgrBytes(hex);
  return colorWithCalibratedRedByte(b.red, b.green, b.blue, alpha);
}

std::shared_ptr<NSColor> colorWithHexBGR(std::uint64_t hex) noexcept { return colorWithHexBGR(hex, 1.0); }

std::shared_ptr<NSColor> colorWithAdobeHexRGB(std::uint64_t hex, CGFloat alpha) noexcept {
  Bytes b = rgbBytes(hex);
  return colorWithAdobeRedByte(b.red, b.green, b.blue, alpha);
}

std::shared_ptr<NSColor> colorWithAdobeHexRGB(std::uint64_t hex) noexcept {
  return colorWithAdobeHexRGB(hex, 1.0);
}

std::shared_ptr<NSColor> colorWithAdobeHexBGR(std::uint64_t hex, CGFloat alpha) noexcept {
  Bytes b = bgrBytes(hex);
  return colorWithAdobeRedByte(b.red, b.green, b.blue, alpha);
}

std::shared_ptr<NSColor> colorWithAdobeHexBGR(std::uint64_t hex) noexcept {
  return colorWithAdobeHexBGR(hex, 1.0);
}

// The text cannot set the alpha: "80FF0000" loses its leading 80 and gives opaque blue, because
// red is read from the lowest byte.
std::shared_ptr<NSColor> colorWithHexRGBString(const std::optional<std::string>& text) noexcept {
  return zrkeel::platform::guarded([&] { return colorWithHexRGB(scanLeadingHex(text)); });
}

// Text in the usual web order belongs here: "FF8000" gives red 255, green 128 and blue 0.
std::shared_ptr<NSColor> colorWithHexBGRString(const std::optional<std::string>& text) noexcept {
  return zrkeel::platform::guarded([&] { return colorWithHexBGR(scanLeadingHex(text)); });
}

}  // namespace ColorRef
