#include "zrkeel/ScaleFactor.h"

#include "platform/detail/Boundary.h"
#include "zrkeel/platform/appkit/NSScreen.h"

namespace ScaleFactor {

CGFloat highestScaleFactor() noexcept {
  return zrkeel::platform::guarded(
      [] {
        CGFloat highest = 1.0;
        for (const auto& screen : NSScreen::screens()) {
          // Not a number never compares greater, so it leaves the value as it is.
          if (screen && screen->backingScaleFactor() > highest) highest = screen->backingScaleFactor();
        }
        return highest;
      },
      [] { return 1.0; });
}

}  // namespace ScaleFactor
