#pragma once

#include <cairo.h>

namespace zrkeel::platform::iconservices {

// The library's own generic icons, for when no theme can give one: no theme is
// reachable, or every file a theme holds for the icon fails to draw.
enum class BuiltInIcon { none, document, folder };

// Draws the icon into the square from (0, 0) to (pixels, pixels) of the context (rows
// downwards, as cairo's); nothing for BuiltInIcon::none.
void drawBuiltInIcon(cairo_t* cr, BuiltInIcon icon, int pixels);

}  // namespace zrkeel::platform::iconservices
