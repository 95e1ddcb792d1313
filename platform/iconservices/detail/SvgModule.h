#pragma once

// What the library and its SVG module (svg.so, platform/detail/PrivateModule.h) agree
// on. The module holds librsvg and libxml2 (and gdk-pixbuf under librsvg), so that only
// a process that draws an icon from an SVG file maps them. Private to the platform
// layer.

#include <cairo.h>

namespace zrkeel::platform::iconservices {

// Renders the SVG file into the square of pixels x pixels at cr's origin, its aspect
// kept and centred; false when it cannot be read, parsed or drawn, or asks for more
// work than an icon may take (SvgWorkBound.h). The document is read as bytes, without
// its file's name, so it reaches no other file. Thread-safe.
using SvgIconDrawing = bool (*)(cairo_t* cr, const char* path, int pixels) noexcept;

inline constexpr const char* kSvgModuleName = "svg";
inline constexpr const char* kSvgModuleEntry = "zrkeel_svg_draw_icon_file";

}  // namespace zrkeel::platform::iconservices
