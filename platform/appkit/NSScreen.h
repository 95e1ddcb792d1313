#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// An attached screen: its frame in points and how many pixels make a point.
class ZR_EXPORT NSScreen : public NSObject {
 public:
  NSScreen() = delete;
  NSScreen(CGRect frame, CGFloat backingScaleFactor) : frame_(frame), backingScaleFactor_(backingScaleFactor) {}

  CGRect frame() const noexcept { return frame_; }
  CGFloat backingScaleFactor() const noexcept { return backingScaleFactor_; }

  // The attached screens, the one holding the origin first. In a Wayland session (see
  // NSPasteboard for the choice) these are the compositor's outputs: frames in the
  // compositor's logical points from xdg-output, the scale the current mode's width
  // over the logical width (1.5 at a fractional scale, where wl_output's integer scale
  // says 2), or wl_output's integer scale without xdg-output. The primary output is the
  // one whose logical rectangle holds the origin (0, 0), else the first announced; it
  // comes first, and frames count from its lower left, y upwards. With an X11 display these
  // are its RandR monitors (of every X screen, primary monitor first), each with the
  // desktop's scale: the integer GDK_SCALE when it is set, else Xft.dpi / 96 from the
  // resource database of the first root window (RESOURCE_MANAGER; 1.0 without it).
  // Frames are in points (pixels / scale) with the origin at the lower left of the
  // primary monitor, y growing upwards; the monitors of further X screens (:0.1, ...)
  // are placed by their own root's coordinates, as X11 gives no common space. Without
  // a display, or without RandR, the list is empty. Asked afresh on every call.
  static std::vector<std::shared_ptr<NSScreen>> screens();

  // Replaces the source of screens() (tests, other display systems); an empty function
  // restores the display's.
  using ScreenListSource = std::function<std::vector<std::shared_ptr<NSScreen>>()>;
  static void setScreenListSource(ScreenListSource source);

 private:
  CGRect frame_;
  CGFloat backingScaleFactor_;
};
