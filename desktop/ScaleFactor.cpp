#include "zrkeel/ScaleFactor.h"

#include "zrkeel/platform/appkit/NSScreen.h"

namespace ScaleFactor {

CGFloat highestScaleFactor() {
  CGFloat highest = 1.0;
  try {
    for (const auto& screen : NSScreen::screens()) {
      // Not a number never compares greater, so it leaves the value as it is.
      if (screen && screen->backingScaleFactor() > highest) highest = screen->backingScaleFactor();
    }
  } catch (...) {
  }
  return highest;
}

}  // namespace ScaleFactor
