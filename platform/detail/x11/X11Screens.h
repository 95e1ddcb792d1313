#pragma once

// The screens of an X11 display (RandR monitors). Only platform/ sources include this
// header.

#include <memory>
#include <vector>

#include "zrkeel/platform/appkit/NSScreen.h"

namespace zrkeel::platform::x11 {

// The RandR monitors of $DISPLAY as screens (see NSScreen::screens for their frames
// and scale); empty without a display or without RandR. Asks afresh on every call.
std::vector<std::shared_ptr<NSScreen>> listScreens();

}  // namespace zrkeel::platform::x11
