#include "platform/appkit/detail/TextLayout.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "platform/appkit/detail/FontImpl.h"
#include "platform/appkit/detail/GraphicsContextImpl.h"

namespace zrkeel::platform::appkit {
namespace {

// The same font options for measuring and for drawing, so that a measured line is as
// wide as the drawn one: grey antialiasing, unhinted outlines and metrics.
const cairo_font_options_t* textFontOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    return o;
  }();
  return options;
}

// This thread's Pango contexts, over this thread's default font map: one that only
// measures and one that follows the cairo context it draws into. The line measured
// last is kept: measuring a line and then drawing it, the usual order, lays it out
// once. It keeps its font object rather than a copy, and the characters of its text,
// which a line to draw is compared with before any conversion to UTF-8.
struct ThreadTextContexts {
  // The layout goes before the contexts it was made in.
  GObjectPtr<PangoContext> measuring;
  GObjectPtr<PangoContext> drawing;
  GObjectPtr<PangoLayout> lastMeasured;
  std::u16string lastText;
  std::shared_ptr<NSFont> lastFont;

  void forget() {
    lastMeasured.reset();
    lastFont.reset();
    lastText.clear();
  }
  void remember(PangoLayout* layout, const NSString& text, const std::shared_ptr<NSFont>& font) {
    forget();
    lastMeasured.reset(static_cast<PangoLayout*>(g_object_ref(layout)));
    lastText.assign(text.characters());
    lastFont = font;
  }
  // The kept layout, handed over for laying out another line when nothing but this
  // cache holds it: a new layout object and the freeing of the old one cost about as
  // much as laying out a short line. Null when it is in use or there is none.
  GObjectPtr<PangoLayout> takeIdleLayout() {
    if (!lastMeasured || g_atomic_int_get(&G_OBJECT(lastMeasured.get())->ref_count) != 1) return nullptr;
    GObjectPtr<PangoLayout> layout = std::move(lastMeasured);
    forget();
    return layout;
  }
  PangoLayout* measured(const NSString& text, const std::shared_ptr<NSFont>& font) const {
    if (!lastMeasured || lastText != text.characters()) return nullptr;
    if (lastFont != font &&
        !pango_font_description_equal(lastFont->impl().description.get(), font->impl().description.get())) {
      return nullptr;
    }
    return lastMeasured.get();
  }
};

ThreadTextContexts& threadContexts() {
  thread_local ThreadTextContexts contexts;
  return contexts;
}

// Whether cr draws at one device pixel per unit, unrotated and unflipped: then a line
// laid out for measuring is exactly the line laid out for drawing.
bool drawsAsMeasured(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return m.xx == 1.0 && m.yy == 1.0 && m.xy == 0.0 && m.yx == 0.0;
}

GObjectPtr<PangoContext> newContext() {
  GObjectPtr<PangoContext> context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  pango_cairo_context_set_resolution(context.get(), 72.0);
  pango_cairo_context_set_font_options(context.get(), textFontOptions());
  return context;
}

PangoContext* threadContext(cairo_t* cr) {
  ThreadTextContexts& contexts = threadContexts();
  if (!cr) {
    if (!contexts.measuring) contexts.measuring = newContext();
    return contexts.measuring.get();
  }
  if (!contexts.drawing) contexts.drawing = newContext();
  pango_cairo_update_context(cr, contexts.drawing.get());
  // The target's own font options must not make drawn text differ from measured text.
  pango_cairo_context_set_font_options(contexts.drawing.get(), textFontOptions());
  return contexts.drawing.get();
}

std::shared_ptr<NSFont> attributeFont(const NSStringAttributes& attributes) {
  if (const NSAttributeValue* value = attributes.objectForKey(NSFontAttributeName)) {
    if (auto font = std::get_if<std::shared_ptr<NSFont>>(value); font && *font) return *font;
  }
  return NSFont::systemFontOfSize(NSFont::kDefaultPointSize);
}

DrawableColor attributeColor(const NSStringAttributes& attributes) {
  if (const NSAttributeValue* value = attributes.objectForKey(NSForegroundColorAttributeName)) {
    if (auto color = std::get_if<std::shared_ptr<NSColor>>(value); color && *color) {
      return drawableColor(**color);
    }
  }
  return DrawableColor{0.0, 0.0, 0.0, 1.0};
}

// Whether Pango would end a paragraph or a line in the text: at line feeds, carriage
// returns, vertical tabs, form feeds, next lines and the line and paragraph separators.
// Only then is single-paragraph mode needed to keep the text on one line; setting it
// on every layout costs measuring time.
bool mayBreakLines(const std::string& utf8) noexcept {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte >= 0x0A && byte <= 0x0D) return true;
    if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x85) return true;
    if (byte == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xA8) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string pangoText(const NSString& text) {
  std::string utf8 = text.UTF8String();
  if (utf8.find('\0') == std::string::npos) return utf8;
  std::string safe;
  safe.reserve(utf8.size() + 8);
  for (char c : utf8) {
    if (c == '\0') safe += "\xEF\xBF\xBD";
    else safe += c;
  }
  return safe;
}

TextLine::TextLine(const NSString& text, const NSStringAttributes& attributes, cairo_t* cr) {
  const std::shared_ptr<NSFont> font = attributeFont(attributes);
  ThreadTextContexts& contexts = threadContexts();
  if (cr && drawsAsMeasured(cr)) {
    if (PangoLayout* measured = contexts.measured(text, font)) {
      layout_.reset(static_cast<PangoLayout*>(g_object_ref(measured)));
      pango_layout_get_extents(layout_.get(), nullptr, &logical_);
      return;
    }
  }
  const std::string utf8 = pangoText(text);
  if (!cr) layout_ = contexts.takeIdleLayout();
  if (!layout_) layout_.reset(pango_layout_new(threadContext(cr)));
  pango_layout_set_single_paragraph_mode(layout_.get(), mayBreakLines(utf8));
  pango_layout_set_font_description(layout_.get(), font->impl().description.get());
  pango_layout_set_text(layout_.get(), utf8.data(), static_cast<int>(utf8.size()));
  pango_layout_get_extents(layout_.get(), nullptr, &logical_);
  if (!cr) contexts.remember(layout_.get(), text, font);
}

CGSize TextLine::size() const noexcept {
  return {static_cast<CGFloat>(logical_.width) / PANGO_SCALE, static_cast<CGFloat>(logical_.height) / PANGO_SCALE};
}

int TextLine::unknownGlyphCount() const noexcept { return pango_layout_get_unknown_glyphs_count(layout_.get()); }

void TextLine::showAtOrigin(cairo_t* cr) const {
  cairo_move_to(cr, -static_cast<double>(logical_.x) / PANGO_SCALE, -static_cast<double>(logical_.y) / PANGO_SCALE);
  pango_cairo_show_layout(cr, layout_.get());
}

void drawTextLine(const NSString& text, const NSStringAttributes& attributes, CGPoint corner, TextCorner which) {
  cairo_t* cr = currentCairo();
  if (!cr || text.length() == 0) return;
  if (!std::isfinite(corner.x) || !std::isfinite(corner.y)) return;
  cairo_save(cr);
  // Upright text: the context has its origin at the lower left with y up; Pango lays
  // out with y down, so flip back locally around the line.
  cairo_translate(cr, corner.x, corner.y);
  cairo_scale(cr, 1.0, -1.0);
  TextLine line(text, attributes, cr);
  if (which == TextCorner::lowerLeft) cairo_translate(cr, 0.0, -line.size().height);
  const DrawableColor c = attributeColor(attributes);
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  line.showAtOrigin(cr);
  cairo_restore(cr);
}

}  // namespace zrkeel::platform::appkit
