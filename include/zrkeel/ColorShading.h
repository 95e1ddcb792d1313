#pragma once

#include <memory>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/Export.h"

// Lighter and darker shades: the brightness moved by 0.1 in the HSB model. The result
// is always in the calibrated RGB space; an absent colour gives an absent result.
//
// Nothing throws: without memory for the shade, the answer is absent.
namespace ColorShading {

// Brightness + 0.1, at most 1.0; alpha unchanged.
ZR_EXPORT std::shared_ptr<NSColor> lighterColorForColor(const std::shared_ptr<NSColor>& color) noexcept;
// Brightness - 0.1, at least 0.0; an alpha of exactly 0.0 becomes 1.0.
ZR_EXPORT std::shared_ptr<NSColor> darkerColorForColor(const std::shared_ptr<NSColor>& color) noexcept;

}  // namespace ColorShading
