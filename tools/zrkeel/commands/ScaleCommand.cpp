// zrkeel scale: the attached screens and the highest backing scale factor.
#include <cstdio>

#include "Command.h"
#include "Options.h"
#include "zrkeel/platform/appkit/NSScreen.h"
#include "zrkeel/ScaleFactor.h"

namespace zrkeel::cli {
namespace {

// Prints a numbered line for each screen, then the highest scale factor. That last figure is asked
// of ScaleFactor rather than worked out from the lines above it, so it is printed even when the
// list of screens is empty.
int runScale(const Arguments& args) {
  if (!Options(args, {}, {}).positional().empty()) throw UsageError("takes no arguments");
  int index = 0;
  for (const auto& screen : NSScreen::screens()) {
    CGRect f = screen->frame();
    // The index is raised before it is printed, so numbering starts at 1. %g drops trailing zeros:
    // a scale of 2 prints as 2 and one of 1.5 as 1.5. An origin can be negative, for a screen to
    // the left of the primary one or below it.
    std::printf("screen %d: %g,%g,%g,%g scale %g\n", ++index, f.origin.x, f.origin.y, f.size.width, f.size.height,
                screen->backingScaleFactor());
  }
  std::printf("highest scale factor: %g\n", ScaleFactor::highestScaleFactor());
  return 0;
}

const CommandRegistration registration({
    "scale",
    "print the screens and their highest backing scale factor",
    "  zrkeel scale\n\n"
    "  One line per screen (frame X,Y,W,H in points, origin at the lower left of\n"
    "  the primary screen, and its scale), then the highest scale factor (at least\n"
    "  1). Under Wayland the screens are the compositor's outputs and the scale is the\n"
    "  mode's width over the logical width (1.5 at a fractional scale); under X11 it is\n"
    "  GDK_SCALE when set, else Xft.dpi / 96 from the X resources.\n",
    runScale,
});

}  // namespace
}  // namespace zrkeel::cli
