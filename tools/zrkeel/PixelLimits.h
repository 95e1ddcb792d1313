#pragma once

#include <string>

#include "zrkeel/platform/geometry/CGGeometry.h"

namespace zrkeel::cli {

// Throws a one-line error naming the drawing limit that an image of the size in points,
// at scale pixels per point, would exceed: 32767 pixels a side, or 2^28 pixels in all.
// what names the image in the message ("the swatch").
void requireDrawableSize(CGSize size, CGFloat scale, const std::string& what);

}  // namespace zrkeel::cli
