#pragma once

#include <cairo.h>

#include <optional>

#include "zrkeel/platform/geometry/CGGeometry.h"

// What cairo can be given. Its rasteriser holds device coordinates in 24.8 fixed point,
// so geometry far beyond the surface wraps around or overflows pixman; a transform that
// is not finite and invertible puts the context into an error state that ends every
// later draw on it. Draws check their geometry here first and are skipped alone when it
// cannot be drawn.
namespace zrkeel::platform::coregraphics {

// Device coordinates, in pixels, that every draw keeps within: far beyond the widest
// surface and well inside the fixed-point range.
inline constexpr double kDeviceCoordinateLimit = 4194304.0;  // 2^22

// Whether every entry is finite and the matrix can be inverted.
bool isUsableMatrix(const cairo_matrix_t& m) noexcept;

// The part of the rectangle (user space, either orientation) that the current clip can
// show, as a rectangle of positive size; absent when nothing of it shows or it is not a
// number.
std::optional<CGRect> rectInsideClip(cairo_t* cr, CGRect rect) noexcept;

// Whether the user-space box, grown by margin user units on every side, lies within
// kDeviceCoordinateLimit of the device origin.
bool fitsDeviceRange(cairo_t* cr, double minX, double minY, double maxX, double maxY, double margin) noexcept;

}  // namespace zrkeel::platform::coregraphics
