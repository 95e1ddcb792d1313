#pragma once

#include <string>
#include <vector>

#include "platform/appkit/detail/TextLayout.h"

namespace zrkeel::platform::appkit {

// One run of a laid-out line: the text Pango shaped with one font, that font's family,
// and whether the font really has the run's characters (Pango's missing-glyph box,
// drawn when no font has one, is not a glyph).
struct TextRunFont {
  std::string text;
  std::string family;
  bool coversText = false;
};

// The runs of the line in visual order.
std::vector<TextRunFont> textRunFonts(const TextLine& line);

}  // namespace zrkeel::platform::appkit
