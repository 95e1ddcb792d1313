#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zrkeel::platform::iconservices {

// The work an SVG document asks of its renderer, counted before it is drawn: every
// element once where it stands and once more each time a reference (<use>, an href, a
// url(#...) in an attribute) draws it again, a marker once per point of the path that
// carries it, and a filter primitive as many small elements. A few references can
// otherwise make millions of elements out of a file of a few lines.

// The most bytes an icon's SVG file may have, and the most element instances it may draw.
inline constexpr std::size_t kMaximumSvgBytes = 1 << 20;
inline constexpr double kMaximumSvgInstances = 20000;

// The instances the document draws; absent when it is not well-formed XML (as the
// renderer reads it, entities expanded), or when its references form a loop.
std::optional<double> svgElementInstances(std::string_view document);

// Whether the document is small enough to draw: within both limits above.
bool svgWithinWorkBound(std::string_view document);

}  // namespace zrkeel::platform::iconservices
