#include "platform/iconservices/detail/BuiltInIcons.h"

#include <initializer_list>

namespace zrkeel::platform::iconservices {
namespace {

// Both drawn on a grid of 128 units to the side, scaled to the square.

struct GridPoint {
  double x, y;
};

// A path through the points, closed when asked.
void pathThrough(cairo_t* cr, std::initializer_list<GridPoint> points, bool closed) {
  bool first = true;
  for (const GridPoint& p : points) {
    if (first) {
      cairo_move_to(cr, p.x, p.y);
    } else {
      cairo_line_to(cr, p.x, p.y);
    }
    first = false;
  }
  if (closed) cairo_close_path(cr);
}

// A white page with a folded upper-right corner and a few grey lines of text.
void drawDocument(cairo_t* cr) {
  pathThrough(cr, {{28, 12}, {80, 12}, {100, 32}, {100, 116}, {28, 116}}, true);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  pathThrough(cr, {{80, 12}, {80, 32}, {100, 32}}, false);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  for (double y = 48; y <= 96; y += 12) cairo_rectangle(cr, 40, y, 48, 4);
  cairo_fill(cr);
}

// A blue folder: its tab, its back and a lighter front.
void drawFolder(cairo_t* cr) {
  pathThrough(cr, {{12, 28}, {48, 28}, {58, 38}, {116, 38}, {116, 108}, {12, 108}}, true);
  cairo_set_source_rgb(cr, 0.24, 0.45, 0.72);
  cairo_fill(cr);
  cairo_rectangle(cr, 12, 48, 104, 60);
  cairo_set_source_rgb(cr, 0.40, 0.60, 0.85);
  cairo_fill(cr);
}

}  // namespace

void drawBuiltInIcon(cairo_t* cr, BuiltInIcon icon, int pixels) {
  if (icon == BuiltInIcon::none || pixels <= 0) return;
  cairo_save(cr);
  cairo_scale(cr, pixels / 128.0, pixels / 128.0);
  if (icon == BuiltInIcon::document) {
    drawDocument(cr);
  } else {
    drawFolder(cr);
  }
  cairo_restore(cr);
}

}  // namespace zrkeel::platform::iconservices
