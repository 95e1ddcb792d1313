#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSColorSpace.h"
#include "zrkeel/platform/Export.h"

// Colours from packed hexadecimal values, byte components and hexadecimal texts, in the
// calibrated RGB space or in Adobe RGB (1998).
//
// Hexadecimal values are read by their three low bytes, named from the least
// significant upwards: an RGB value holds red in bits 0-7, green in 8-15, blue in 16-23;
// a BGR value the reverse (so 0xRRGGBB is a BGR value). Bytes are divided by 255.0 and
// never clamped; alphas pass through unchanged. The one-argument forms are opaque.
//
// Nothing throws: without memory for the colour, the answer is absent.
namespace ColorRef {

ZR_EXPORT std::shared_ptr<NSColor> colorWithHexRGB(std::uint64_t hex) noexcept;
ZR_EXPORT std::shared_ptr<NSColor> colorWithHexRGB(std::uint64_t hex, CGFloat alpha) noexcept;
ZR_EXPORT std::shared_ptr<NSColor> colorWithHexBGR(std::uint64_t hex) noexcept;
ZR_EXPORT std::shared_ptr<NSColor> colorWithHexBGR(std::uint64_t hex, CGFloat alpha) noexcept;

ZR_EXPORT std::shared_ptr<NSColor> colorWithAdobeHexRGB(std::uint64_t hex) noexcept;
ZR_EXPORT std::shared_ptr<NSColor> colorWithAdobeHexRGB(std::uint64_t hex, CGFloat alpha) noexcept;
ZR_EXPORT std::shared_ptr<NSColor> colorWithAdobeHexBGR(std::uint64_t hex) noexcept;
ZR_EXPORT std::shared_ptr<NSColor> colorWithAdobeHexBGR(std::uint64_t hex, CGFloat alpha) noexcept;

ZR_EXPORT std::shared_ptr<NSColor> colorWithCalibratedRedByte(std::uint64_t red,
                                                              std::uint64_t green,
                                                              std::uint64_t blue) noexcept;
ZR_EXPORT std::shared_ptr<NSColor> colorWithCalibratedRedByte(std::uint64_t red,
                                                              std::uint64_t green,
                                                              std::uint64_t blue, CGFloat alpha) noexcept;
ZR_EXPORT std::shared_ptr<NSColor> colorWithAdobeRedByte(std::uint64_t red, std::uint64_t green,
                                                         std::uint64_t blue) noexcept;
ZR_EXPORT std::shared_ptr<NSColor> colorWithAdobeRedByte(std::uint64_t red, std::uint64_t green,
                                                         std::uint64_t blue, CGFloat alpha) noexcept;

// The base operation: components in colorSpace, or in calibrated RGB when it is absent.
// A space without RGB components (grey) gets the calibrated colour converted into it.
ZR_EXPORT std::shared_ptr<NSColor> colorWithRedByte(std::uint64_t red, std::uint64_t green,
                                                    std::uint64_t blue, CGFloat alpha,
                                                    const std::shared_ptr<NSColorSpace>& colorSpace) noexcept;

// The hexadecimal number at the start of the text (after white space, with an optional
// 0x prefix), as colorWithHexRGB / colorWithHexBGR. Without one, or for an absent text,
// opaque black; whatever follows the number is ignored.
ZR_EXPORT std::shared_ptr<NSColor> colorWithHexRGBString(const std::optional<std::string>& text) noexcept;
ZR_EXPORT std::shared_ptr<NSColor> colorWithHexBGRString(const std::optional<std::string>& text) noexcept;

}  // namespace ColorRef
