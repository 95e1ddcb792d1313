#pragma once

#include <memory>
#include <vector>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/foundation/NSValue.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// A thumbnail of an arrangement of screens at one tenth of their size, with one frame
// marked.
//
// Nothing throws: without memory to draw, the answer is absent.
namespace ScreenConfigurationImage {

// The scale of the thumbnail: one point of the picture for ten points of screen.
inline constexpr CGFloat kScreenConfigurationScale = 0.1;
// Border widths on the picture: every screen's, and the highlight's.
inline constexpr CGFloat kScreenBorderWidth = 5.0;
inline constexpr CGFloat kHighlightBorderWidth = 10.0;

// The frames (values holding rectangles, in one space with the origin at the lower
// left) drawn in list order at one tenth of their size, each filled with fillColor
// (the current compositing operation, source over without a current context) and
// bordered 5 points wide inside its edges with borderColor; then a 10-point border
// with highlightColor inside highlightScreenFrame, wherever it lies. Borders are
// painted with copy, so their pixels, alpha included, replace what lies below.
//
// The picture is the union of the zero rectangle and every frame, scaled, without
// rounding: the point (0, 0) of the screens' space is always inside it. Null elements
// and values that do not hold a rectangle are skipped; a null colour paints nothing
// in its step. Never null: no frames give an image of size (0, 0).
ZR_EXPORT std::shared_ptr<NSImage> imageForScreenFrames(const std::vector<std::shared_ptr<NSValue>>& frames,
                                                        CGRect highlightScreenFrame,
                                                        const std::shared_ptr<NSColor>& fillColor,
                                                        const std::shared_ptr<NSColor>& borderColor,
                                                        const std::shared_ptr<NSColor>& highlightColor) noexcept;

// The rectangle with its origin and size multiplied by the picture's scale, and
// nothing else: not moved to its place in the picture.
ZR_EXPORT CGRect screenConfigurationScaleRect(CGRect rect) noexcept;

}  // namespace ScreenConfigurationImage
