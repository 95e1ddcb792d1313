#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// A sample of a font that carries its own name.
//
// Nothing throws: without memory to draw the name, the transparent image of the size.
namespace FontNameImage {

// A new transparent image of exactly the size with the font's name written on one
// line in that font at 12 points, black, 5 points from the left edge and centred
// vertically by its measured line height. A name that matches no installed font
// (family, full or PostScript name) is written in the 12-point system font. A long
// name runs on past the right edge and is cut off there; an absent or empty name gives
// a transparent image. Never absent.
ZR_EXPORT std::shared_ptr<NSImage> imageWithFontName(const std::optional<std::string>& fontName, CGSize size) noexcept;

}  // namespace FontNameImage
