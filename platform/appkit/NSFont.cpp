#include "zrkeel/platform/appkit/NSFont.h"

#include <fontconfig/fontconfig.h>
#include <gio/gio.h>
#include <pango/pangofc-fontmap.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/appkit/detail/FontImpl.h"
#include "platform/detail/OwnedHandles.h"
#include "zrkeel/platform/foundation/NSString.h"

using zrkeel::platform::FcFontSetPtr;
using zrkeel::platform::FcObjectSetPtr;
using zrkeel::platform::FcPatternPtr;
using zrkeel::platform::GCharPtr;
using zrkeel::platform::GObjectPtr;
using zrkeel::platform::GSettingsSchemaPtr;
using zrkeel::platform::PangoFontDescriptionPtr;

NSFont::NSFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NSFont::~NSFont() = default;

std::string NSFont::fontName() const { return impl_->postScriptName.empty() ? impl_->family : impl_->postScriptName; }
std::string NSFont::familyName() const { return impl_->family; }
CGFloat NSFont::pointSize() const noexcept { return impl_->size; }

namespace {

CGFloat usableSize(CGFloat size) {
  if (!std::isfinite(size) || size <= 0.0) return NSFont::kDefaultPointSize;
  return std::fmin(size, NSFont::kMaximumPointSize);
}

std::string patternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return std::string();
  return reinterpret_cast<const char*>(value);
}

// What an installed font is known by, and the Pango description that selects it.
struct InstalledFont {
  std::string family;
  std::string postScriptName;
  PangoFontDescriptionPtr description;
};

// The family among the pattern's family names that equals the name, or its first.
std::string familyNamed(FcPattern* pattern, const std::string& name) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(name.c_str())) == 0) {
      return reinterpret_cast<const char*>(value);
    }
  }
  return patternString(pattern, FC_FAMILY);
}

// Lists the installed fonts whose object (family, full or PostScript name) is the
// name. FcFontList, unlike FcFontMatch, answers only what is really installed.
FcFontSetPtr listFonts(const char* object, const std::string& name) {
  FcPatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), object, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_POSTSCRIPT_NAME,
                                          FC_FULLNAME, nullptr));
  FcFontSetPtr set(FcFontList(nullptr, pattern.get(), objects.get()));
  if (set && set->nfont == 0) return nullptr;
  return set;
}

// Of a family's faces, the one a plain request would get: regular weight, roman, normal
// width, when the family has it.
FcPattern* plainestFace(FcFontSet* set) {
  FcPattern* best = set->fonts[0];
  int bestScore = INT32_MAX;
  for (int i = 0; i < set->nfont; ++i) {
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
    FcPatternGetInteger(set->fonts[i], FC_WIDTH, 0, &width);
    int score = std::abs(weight - FC_WEIGHT_REGULAR) + std::abs(slant - FC_SLANT_ROMAN) * 4 +
                std::abs(width - FC_WIDTH_NORMAL);
    if (score < bestScore) {
      bestScore = score;
      best = set->fonts[i];
    }
  }
  return best;
}

std::optional<InstalledFont> findInstalledFont(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  if (FcFontSetPtr set = listFonts(FC_FAMILY, name)) {
    FcPattern* face = plainestFace(set.get());
    InstalledFont font;
    font.family = familyNamed(face, name);
    font.postScriptName = patternString(face, FC_POSTSCRIPT_NAME);
    font.description.reset(pango_font_description_new());
    pango_font_description_set_family(font.description.get(), font.family.c_str());
    return font;
  }
  for (const char* object : {FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
    if (FcFontSetPtr set = listFonts(object, name)) {
      // A named face: its family with the face's own weight, slant and width.
      FcPattern* face = set->fonts[0];
      InstalledFont font;
      font.family = patternString(face, FC_FAMILY);
      font.postScriptName = patternString(face, FC_POSTSCRIPT_NAME);
      font.description.reset(pango_fc_font_description_from_pattern(face, FALSE));
      pango_font_description_set_family(font.description.get(), font.family.c_str());
      return font;
    }
  }
  return std::nullopt;
}

std::shared_ptr<NSFont> makeFont(const InstalledFont& font, CGFloat size) {
  CGFloat points = usableSize(size);
  PangoFontDescriptionPtr description(pango_font_description_copy(font.description.get()));
  pango_font_description_set_absolute_size(description.get(), points * PANGO_SCALE);
  return std::make_shared<NSFont>(std::make_unique<NSFont::Impl>(
      NSFont::Impl{std::move(description), font.family, font.postScriptName, points}));
}

// The family of the desktop's interface font setting, when a desktop session can be
// asked (its settings store answers over the session bus).
std::optional<std::string> desktopFontFamily() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return std::nullopt;
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return std::nullopt;
  GSettingsSchemaPtr schema(
      g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE));
  if (!schema || !g_settings_schema_has_key(schema.get(), "font-name")) return std::nullopt;
  GObjectPtr<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
  GCharPtr value(g_settings_get_string(settings.get(), "font-name"));
  PangoFontDescriptionPtr description(pango_font_description_from_string(value ? value.get() : ""));
  if (const char* family = pango_font_description_get_family(description.get())) return family;
  return std::nullopt;
}

// The family the sans-serif alias resolves to.
std::optional<InstalledFont> sansSerifFont() {
  FcPatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return std::nullopt;
  return findInstalledFont(patternString(match.get(), FC_FAMILY));
}

const InstalledFont& systemFont() {
  static const InstalledFont font = [] {
    if (auto family = desktopFontFamily()) {
      if (auto installed = findInstalledFont(*family)) return std::move(*installed);
    }
    if (auto sans = sansSerifFont()) return std::move(*sans);
    // No fonts at all: Pango still draws boxes with its own fallback.
    InstalledFont fallback;
    fallback.family = "sans-serif";
    fallback.description.reset(pango_font_description_from_string("sans-serif"));
    return fallback;
  }();
  return font;
}

}  // namespace

std::shared_ptr<NSFont> NSFont::fontWithName(const std::string& fontName, CGFloat fontSize) {
  std::optional<InstalledFont> font = findInstalledFont(NSString(fontName).UTF8String());
  if (!font) return nullptr;
  return makeFont(*font, fontSize);
}

std::shared_ptr<NSFont> NSFont::systemFontOfSize(CGFloat fontSize) {
  // Fonts are immutable, and a program asks for a few sizes of the system font again
  // and again: this thread keeps the last ones it made.
  struct Recent {
    CGFloat size;
    std::shared_ptr<NSFont> font;
  };
  constexpr std::size_t kKept = 4;
  thread_local std::array<Recent, kKept> recent{};
  thread_local std::size_t next = 0;
  const CGFloat points = usableSize(fontSize);
  for (const Recent& r : recent) {
    if (r.font && r.size == points) return r.font;
  }
  auto font = makeFont(systemFont(), points);
  recent[next] = {points, font};
  next = (next + 1) % kKept;
  return font;
}
