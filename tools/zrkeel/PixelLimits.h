#pragma once

#include <optional>
#include <string>

#include "zrkeel/platform/geometry/CGGeometry.h"

namespace zrkeel::cli {

// The drawing limit that an image of wide x high pixels exceeds, as the end of a
// sentence ("more than the 32767 pixels a side an image may have"), or none when it
// has pixels within the limits. Sizes that are not finite are not measured here.
std::optional<std::string> exceededDrawingLimit(double wide, double high);

// Throws a one-line error naming the drawing limit that an image of the size in points,
// at scale pixels per point, would exceed: 32767 pixels a side, or 2^28 pixels in all.
// what names the image in the message ("the swatch").
void requireDrawableSize(CGSize size, CGFloat scale, const std::string& what);

}  // namespace zrkeel::cli
