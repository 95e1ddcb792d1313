/*
 * Walks the runs of a laid-out line and copies out each one's text and font family, with a verdict
 * on whether the font covers it. The results own their strings and don't depend on the line
 * afterwards.
 */
#include "platform/appkit/detail/TextRunFonts.h"

#include <pango/pango.h>

#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::appkit {
namespace {

// Characters that shaping may consume without a glyph of their own: joiners and
// variation selectors (emoji sequences), which fonts need not list.
bool mayLackAGlyph(gunichar c) {
  return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool fontCovers(PangoFont* font, const char* text, int length, const PangoGlyphString* glyphs) {
  if (!font) return false;
  // Both checks must pass: no glyph may carry Pango's unknown flag, and the font itself must list
  // each character that needs a glyph.
  for (int i = 0; i < glyphs->num_glyphs; ++i) {
    if (glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) return false;
  }
  for (const char* p = text; p < text + length; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (!mayLackAGlyph(c) && !pango_font_has_char(font, c)) return false;
  }
  return true;
}

}  // namespace

std::vector<TextRunFont> textRunFonts(const TextLine& line) {
  std::vector<TextRunFont> runs;
  const char* text = pango_layout_get_text(line.layout());
  PangoLayoutIterPtr iter(pango_layout_get_iter(line.layout()));
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter.get());
    // In a do-while, continue still evaluates the condition, so the iterator moves on.
    if (!run) continue;  // the end of the line
    const PangoItem* item = run->item;
    TextRunFont found;
    // Offset and length count bytes of the layout's UTF-8 text, not characters.
    found.text.assign(text + item->offset, static_cast<std::size_t>(item->length));
    if (PangoFont* font = item->analysis.font) {
      PangoFontDescriptionPtr description(pango_font_describe(font));
      // The family string belongs to the description, so it is copied before that is freed.
      if (const char* family = pango_font_description_get_family(description.get())) found.family = family;
    }
    found.coversText = fontCovers(item->analysis.font, text + item->offset, item->length, run->glyphs);
    runs.push_back(std::move(found));
  } while (pango_layout_iter_next_run(iter.get()));
  return runs;
}

}  // namespace zrkeel::platform::appkit
