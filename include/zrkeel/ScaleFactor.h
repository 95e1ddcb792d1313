#pragma once

#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// The scale of the attached screens (on NSScreen).
//
// Nothing throws: without memory to list the screens, 1.0.
namespace ScaleFactor {

// The highest backing scale factor among NSScreen::screens(), never below 1.0: 1.0
// without screens, and factors below 1.0 (or not numbers) do not count.
ZR_EXPORT CGFloat highestScaleFactor() noexcept;

}  // namespace ScaleFactor
