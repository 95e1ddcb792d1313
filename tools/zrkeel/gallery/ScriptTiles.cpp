// Gallery tiles of text in other scripts and emoji: avatars and font-name images whose
// glyphs come from the fallback fonts.
#include "gallery/Gallery.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/FontNameImage.h"
#include "zrkeel/InitialsAvatar.h"

namespace zrkeel::cli {
namespace {

// Takes the whole name and leaves the choice of initials to the library; no colour is passed here.
std::shared_ptr<NSImage> avatar(const char* name) { return InitialsAvatar::imageWithInitialsFromText(name, {64, 64}); }

// Like avatar, but with a three-colour gradient passed between the text and the size. The gradient
// is built anew on each call.
std::shared_ptr<NSImage> gradientAvatar(const char* name) {
  auto gradient = NSGradient::initWithColors({ColorRef::colorWithHexBGR(0x2E86AB), ColorRef::colorWithHexBGR(0xA23B72),
                                              ColorRef::colorWithHexBGR(0xF18F01)});
  return InitialsAvatar::imageWithInitialsFromText(name, gradient, {64, 64});
}

// The wide, low size leaves room for a name on one line, where the avatars are square.
std::shared_ptr<NSImage> fontName(const char* name) { return FontNameImage::imageWithFontName(name, {150, 30}); }

// Labels that show a name repeat the text their lambda draws, so change both together. The emoji
// initials are each one visible sign made of two code points: a hand with a skin tone modifier,
// and a pair of regional indicators that forms a flag. Splitting either pair would change the
// picture. Those two tiles call imageWithInitials, which is given the initials themselves, while
// the avatar helpers pass a full name. The escapes keep the source plain ASCII.
const GalleryRegistration registration({
    {"2 scripts and emoji", "Thai: \u0E2A\u0E21\u0E0A\u0E32\u0E22 \u0E43\u0E08\u0E14\u0E35",
     [] { return avatar("\u0E2A\u0E21\u0E0A\u0E32\u0E22 \u0E43\u0E08\u0E14\u0E35"); }},
    {"2 scripts and emoji", "Devanagari: \u0905\u092E\u093F\u0924 \u0936\u0930\u094D\u092E\u093E",
     [] { return gradientAvatar("\u0905\u092E\u093F\u0924 \u0936\u0930\u094D\u092E\u093E"); }},
    {"2 scripts and emoji", "Georgian: \u10DC\u10D8\u10DC\u10DD \u10D1\u10D4\u10E0\u10D8\u10EB\u10D4",
     [] { return avatar("\u10DC\u10D8\u10DC\u10DD \u10D1\u10D4\u10E0\u10D8\u10EB\u10D4"); }},
    {"2 scripts and emoji", "Ethiopic: \u12A0\u1260\u1260 \u1262\u1242\u120B",
     [] { return gradientAvatar("\u12A0\u1260\u1260 \u1262\u1242\u120B"); }},
    {"2 scripts and emoji", "Arabic: \u0644\u064A\u0644\u0649 \u0623\u062D\u0645\u062F",
     [] { return avatar("\u0644\u064A\u0644\u0649 \u0623\u062D\u0645\u062F"); }},
    {"2 scripts and emoji", "initials \U0001F44D\U0001F3FD",
     [] { return InitialsAvatar::imageWithInitials("\U0001F44D\U0001F3FD", {64, 64}, ColorRef::colorWithHexBGR(0x3C8D2F)); }},
    {"2 scripts and emoji", "initials \U0001F1EC\U0001F1EA",
     [] { return InitialsAvatar::imageWithInitials("\U0001F1EC\U0001F1EA", {64, 64}, ColorRef::colorWithHexBGR(0x5A6270)); }},
    {"2 scripts and emoji", "Thai name, no such font",
     [] { return fontName("\u0E41\u0E1A\u0E1A\u0E2D\u0E31\u0E01\u0E29\u0E23\u0E44\u0E17\u0E22"); }},
    {"2 scripts and emoji", "Hindi name, no such font",
     [] { return fontName("\u0939\u093F\u0928\u094D\u0926\u0940 \u092B\u093C\u0949\u0928\u094D\u091F"); }},
    {"2 scripts and emoji", "Georgian name, no such font",
     [] { return fontName("\u10E5\u10D0\u10E0\u10D7\u10E3\u10DA\u10D8 \u10E8\u10E0\u10D8\u10E4\u10E2\u10D8"); }},
    {"2 scripts and emoji", "emoji in a name",
     [] { return fontName("Palette \U0001F3A8\U0001F30D\U0001F44B\U0001F3FD\U0001F1EF\U0001F1F5"); }},
});

}  // namespace
}  // namespace zrkeel::cli
