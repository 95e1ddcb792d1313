#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <memory>
#include <string>

#include "zrkeel/platform/appkit/NSAttributedString.h"
#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::appkit {

// One line of text laid out by Pango: the text of an attributed string in its font,
// at points equal to pixels, with no wrapping and line breaks kept on the line.
class TextLine {
 public:
  // Laid out for measuring (cr null) or for drawing into cr with its current matrix.
  TextLine(const NSString& text, const NSStringAttributes& attributes, cairo_t* cr);
  TextLine(const NSAttributedString& text, cairo_t* cr) : TextLine(text.string(), text.attributes(), cr) {}
  TextLine(const TextLine&) = delete;
  TextLine& operator=(const TextLine&) = delete;

  // The logical size of the line in points.
  CGSize size() const noexcept;
  // Draws the line with the top-left corner of its logical rectangle at the origin of
  // cr's current (y-down) space.
  void showAtOrigin(cairo_t* cr) const;

  // Characters for which neither the font nor any fallback has a glyph.
  int unknownGlyphCount() const noexcept;
  // The laid-out line, owned by this object.
  PangoLayout* layout() const noexcept { return layout_.get(); }

 private:
  GObjectPtr<PangoLayout> layout_;
  PangoRectangle logical_{};
};

// The text made safe for Pango: valid UTF-8 (NSString's replacement of bad sequences)
// with NUL characters replaced by U+FFFD.
std::string pangoText(const NSString& text);

enum class TextCorner { lowerLeft, upperLeft };

// Draws the line, upright and with source over, with the given corner of its logical
// rectangle at the point of this thread's current (lower-left origin) context.
void drawTextLine(const NSString& text, const NSStringAttributes& attributes, CGPoint corner, TextCorner which);

}  // namespace zrkeel::platform::appkit
