// Gallery tiles of the text families: initials avatars and font-name images.
#include "gallery/Gallery.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/FontNameImage.h"
#include "zrkeel/InitialsAvatar.h"

namespace zrkeel::cli {
namespace {

// Called from inside a tile's lambda, so the gradient is made when the tile is drawn and not at
// static initialisation.
std::shared_ptr<NSGradient> sampleGradient() {
  return NSGradient::initWithColors({ColorRef::colorWithHexBGR(0x2E86AB), ColorRef::colorWithHexBGR(0xA23B72),
                                     ColorRef::colorWithHexBGR(0xF18F01)});
}

// One registration serves two families. The gallery sorts by family text, so "2 compositing" from
// another file lands between "2 avatars" and "2 font names". The empty name and the unknown font
// are the edge cases, and the 100 by 40 tile shows an avatar that is not square.
const GalleryRegistration registration({
    {"2 avatars", "Anna Smith", [] { return InitialsAvatar::imageWithInitialsFromText("Anna Smith", {64, 64}); }},
    {"2 avatars", "\u674E \u5C0F\u9F99",
     [] { return InitialsAvatar::imageWithInitialsFromText("\u674E \u5C0F\u9F99", {64, 64}); }},
    {"2 avatars", "empty name", [] { return InitialsAvatar::imageWithInitialsFromText("", {64, 64}); }},
    {"2 avatars", "gradient, 100 x 40",
     [] { return InitialsAvatar::imageWithInitialsFromText("\u00C9mile Zola", sampleGradient(), {100, 40}); }},
    {"2 avatars", "initials \"ab\"",
     [] { return InitialsAvatar::imageWithInitials("ab", {64, 64}, ColorRef::colorWithHexBGR(0x3C8D2F)); }},
    {"2 font names", "DejaVu Serif", [] { return FontNameImage::imageWithFontName("DejaVu Serif", {150, 30}); }},
    {"2 font names", "DejaVu Sans Mono",
     [] { return FontNameImage::imageWithFontName("DejaVu Sans Mono", {150, 30}); }},
    {"2 font names", "unknown: system font",
     [] { return FontNameImage::imageWithFontName("No Such Font", {150, 30}); }},
});

}  // namespace
}  // namespace zrkeel::cli
