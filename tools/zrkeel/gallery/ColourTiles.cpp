// Gallery tiles of the colour families.
#include "gallery/Gallery.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ColorShading.h"
#include "zrkeel/ImageCompositing.h"

namespace zrkeel::cli {
namespace {

std::shared_ptr<NSImage> swatch(const std::shared_ptr<NSColor>& color) {
  return ImageCompositing::imageWithColor(color, {64, 64});
}

// Three bands: darker, the colour, lighter.
std::shared_ptr<NSImage> shades(const std::shared_ptr<NSColor>& color) {
  // The darker colour fills the full 96 by 64 canvas. The other two bands are then painted over it
  // from x = 32 and x = 64, which leaves only the first 32 units dark.
  auto image = ImageCompositing::imageWithColor(ColorShading::darkerColorForColor(color), {96, 64});
  auto middle = ImageCompositing::imageWithColor(color, {32, 64});
  auto right = ImageCompositing::imageWithColor(ColorShading::lighterColorForColor(color), {32, 64});
  image->lockFocus();
  // NSZeroRect as the source rectangle means the whole image.
  middle->drawAtPoint({32, 0}, NSZeroRect, NSCompositingOperationSourceOver, 1.0);
  right->drawAtPoint({64, 0}, NSZeroRect, NSCompositingOperationSourceOver, 1.0);
  image->unlockFocus();
  return image;
}

// The first two tiles pass the same value through two conversions, so a difference between them
// comes from the conversion alone.
const GalleryRegistration registration({
    {"1 colour", "hex 0x3366CC", [] { return swatch(ColorRef::colorWithHexBGR(0x3366CC)); }},
    {"1 colour", "Adobe 0x3366CC", [] { return swatch(ColorRef::colorWithAdobeHexBGR(0x3366CC)); }},
    {"1 colour", "text \"FF8000\"", [] { return swatch(ColorRef::colorWithHexBGRString("FF8000")); }},
    {"1 colour", "darker, lighter", [] { return shades(ColorRef::colorWithHexBGR(0xC04040)); }},
});

}  // namespace
}  // namespace zrkeel::cli
