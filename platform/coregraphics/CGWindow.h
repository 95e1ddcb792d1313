#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/DisplayServiceStatus.h"
#include "zrkeel/platform/foundation/NSArray.h"
#include "zrkeel/platform/foundation/NSDictionary.h"
#include "zrkeel/platform/Export.h"

// The desktop's window list, as dictionaries of window properties, front to back.

using CGWindowID = std::uint32_t;
inline constexpr CGWindowID kCGNullWindowID = 0;

// Which windows CGWindowListCopyWindowInfo lists.
using CGWindowListOption = std::uint32_t;
// Every window, on screen or not; the reference window is ignored.
inline constexpr CGWindowListOption kCGWindowListOptionAll = 0;
// Only windows on screen.
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenOnly = 1 << 0;
// The on-screen windows in front of the reference window.
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenAboveWindow = 1 << 1;
// The on-screen windows behind the reference window.
inline constexpr CGWindowListOption kCGWindowListOptionOnScreenBelowWindow = 1 << 2;
// The reference window itself, on screen or not; alone, only that window.
inline constexpr CGWindowListOption kCGWindowListOptionIncludingWindow = 1 << 3;
// Leaves out the desktop's own windows (layer at or below kCGDesktopIconWindowLevel).
inline constexpr CGWindowListOption kCGWindowListExcludeDesktopElements = 1 << 4;

// Window layers, with the platform's values.
using CGWindowLevel = std::int32_t;
inline constexpr CGWindowLevel kCGBaseWindowLevel = INT32_MIN;
inline constexpr CGWindowLevel kCGMinimumWindowLevel = kCGBaseWindowLevel + 5;
inline constexpr CGWindowLevel kCGDesktopWindowLevel = kCGMinimumWindowLevel + 20;
inline constexpr CGWindowLevel kCGDesktopIconWindowLevel = kCGDesktopWindowLevel + 20;
inline constexpr CGWindowLevel kCGBackstopMenuLevel = -20;
inline constexpr CGWindowLevel kCGNormalWindowLevel = 0;
inline constexpr CGWindowLevel kCGFloatingWindowLevel = 3;
inline constexpr CGWindowLevel kCGTornOffMenuWindowLevel = 3;
inline constexpr CGWindowLevel kCGModalPanelWindowLevel = 8;
inline constexpr CGWindowLevel kCGUtilityWindowLevel = 19;
inline constexpr CGWindowLevel kCGDockWindowLevel = 20;
inline constexpr CGWindowLevel kCGMainMenuWindowLevel = 24;
inline constexpr CGWindowLevel kCGStatusWindowLevel = 25;
inline constexpr CGWindowLevel kCGPopUpMenuWindowLevel = 101;
inline constexpr CGWindowLevel kCGOverlayWindowLevel = 102;
inline constexpr CGWindowLevel kCGHelpWindowLevel = 200;
inline constexpr CGWindowLevel kCGDraggingWindowLevel = 500;
inline constexpr CGWindowLevel kCGScreenSaverWindowLevel = 1000;

// The keys of an entry. A property that a window does not have is a missing key.
//
// The X11 backend fills them so:
// - kCGWindowNumber: the X window id (unsigned number). With a window manager it is the
//   client window, not its frame; without one, a frame's client child stands for the
//   frame.
// - kCGWindowOwnerPID: _NET_WM_PID, else the X-Resource extension's process id of the
//   client that made the window (local clients only); missing when neither is known.
// - kCGWindowName: _NET_WM_NAME, else WM_NAME, converted to UTF-8 by the property's
//   type: UTF8_STRING as it is, STRING as Latin-1 unless its bytes are well-formed UTF-8
//   with at least one non-ASCII character (what Xt clients in the C locale write), and
//   COMPOUND_TEXT decoded; other types are read as STRING is. Missing when the window
//   has neither property; an empty property is the empty name.
// - kCGWindowBounds: a rectangle dictionary (CGGeometryDictionary.h) of the frame when
//   there is one (the window's top-level ancestor), else of the window, in root
//   coordinates with the origin at the top left and y growing downwards; the X border
//   is included on every side.
// - kCGWindowIsOnscreen: true when the window is viewable (it and its frame are mapped)
//   and not iconic (WM_STATE IconicState or _NET_WM_STATE_HIDDEN).
// - kCGWindowAlpha: the window's _NET_WM_WINDOW_OPACITY divided by 0xFFFFFFFF (a double
//   from 0 to 1); 1.0 when it has none.
// - kCGWindowLayer: from the first _NET_WM_WINDOW_TYPE that it knows:
//     DESKTOP                              kCGDesktopWindowLevel (-2147483623)
//     DOCK                                 kCGDockWindowLevel (20)
//     MENU (a torn-off menu)               kCGTornOffMenuWindowLevel (3)
//     DROPDOWN_MENU, POPUP_MENU, COMBO     kCGPopUpMenuWindowLevel (101)
//     NOTIFICATION                         kCGStatusWindowLevel (25)
//     TOOLTIP                              kCGHelpWindowLevel (200)
//     DND                                  kCGDraggingWindowLevel (500)
//   and for NORMAL, DIALOG, UTILITY, TOOLBAR, SPLASH or no known type, from
//   _NET_WM_STATE: MODAL kCGModalPanelWindowLevel (8), else ABOVE kCGFloatingWindowLevel
//   (3), else BELOW -1, else kCGNormalWindowLevel (0).
//
// In a Wayland session the compositor's own protocols fill them, with what each tells
// (a key it cannot tell is missing):
// - sway, through its IPC socket ($SWAYSOCK, the get_tree reply): kCGWindowNumber the
//   con id, kCGWindowOwnerPID the client's pid (of XWayland windows too),
//   kCGWindowName the name (missing when null), kCGWindowBounds the rect with the title
//   bar above it, in layout coordinates from the top left, and kCGWindowIsOnscreen
//   `visible` (scratchpad windows are not); no layer. The list runs by the focus
//   arrays, the most recently focused window first.
// - KWin, through org_kde_plasma_window_management: kCGWindowNumber its internal id,
//   kCGWindowOwnerPID the pid (missing when KWin says 0, as for XWayland windows
//   without _NET_WM_PID), the title, the geometry, on screen when neither minimised nor
//   unmapped, and the layer from keep-above (3) and keep-below (-1), else 0; front to
//   back by its stacking order.
// - other wlroots compositors, through zwlr_foreign_toplevel_manager_v1: the title and
//   on screen unless minimised only; the activated window first, then in the order the
//   compositor announced them.
// - kCGWindowAlpha is 1.0 for all of them: no protocol carries opacity, and the
//   compositors draw windows opaque unless a user rule says otherwise (as X11 windows
//   without an opacity property).
// A compositor that offers none of these (GNOME's, weston) leaves the list to X11
// through XWayland, which holds the X clients' windows only.
inline const std::string kCGWindowNumber{"kCGWindowNumber"};
inline const std::string kCGWindowOwnerPID{"kCGWindowOwnerPID"};
inline const std::string kCGWindowName{"kCGWindowName"};
inline const std::string kCGWindowBounds{"kCGWindowBounds"};
inline const std::string kCGWindowIsOnscreen{"kCGWindowIsOnscreen"};
inline const std::string kCGWindowAlpha{"kCGWindowAlpha"};
inline const std::string kCGWindowLayer{"kCGWindowLayer"};

// The windows the option selects, front to back, each an NSDictionary with the keys
// above; the caller owns the array. Never absent: without a window system the array is
// empty, and lastDisplayServiceStatus(DisplayService::windowList) says why (no display,
// a display that cannot be reached or stops answering, a connection lost on the way).
//
// The option bits combine: with OnScreenAboveWindow and/or OnScreenBelowWindow the
// on-screen windows in front of and/or behind the reference window are listed (when the
// reference window is kCGNullWindowID or not in the list, every on-screen window);
// IncludingWindow adds the reference window itself in its place, on screen or not, and
// alone lists only it; without those three bits every window is listed, or with
// OnScreenOnly every on-screen window. ExcludeDesktopElements then leaves out the
// desktop's windows. An entry is on screen when its kCGWindowIsOnscreen is a true
// number, and is the reference window when its kCGWindowNumber equals it.
ZR_EXPORT std::shared_ptr<NSArray> CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow);

// Where the window list comes from. The session's backend is the default; tests install
// their own lists.
class ZR_EXPORT CGWindowListBackend {
 public:
  virtual ~CGWindowListBackend();

  // Every window, front to back, before the options are applied. Elements that are not
  // dictionaries are passed on as they are. A backend that cannot reach its window
  // system answers the empty list and says why through lastDisplayServiceStatus
  // (DisplayService::windowList, <zrkeel/platform/DisplayServiceStatus.h>).
  virtual std::shared_ptr<NSArray> copyWindowList() = 0;

  // The installed backend, else the session's backend. Thread-safe.
  static std::shared_ptr<CGWindowListBackend> currentBackend();
  // Installs a backend; nullptr goes back to the session's backend.
  static void setCurrentBackend(std::shared_ptr<CGWindowListBackend> backend);
  // The session's backend: for each list, the first display system that gives one, as
  // chosen from the environment (Wayland when WAYLAND_DISPLAY or WAYLAND_SOCKET is set,
  // X11 after it or alone when DISPLAY is; ZRKEEL_DESKTOP_BACKEND=wayland|x11 forces
  // one); without any the list is empty.
  static std::shared_ptr<CGWindowListBackend> sessionBackend();
  // The X11 backend: the display of $DISPLAY, through a new connection for each list;
  // without a reachable display the list is empty. Connecting and each wait for the
  // server's answers are bounded (two seconds each).
  static std::shared_ptr<CGWindowListBackend> x11Backend();
  // A backend that always answers with this list (an absent list counts as empty).
  static std::shared_ptr<CGWindowListBackend> backendWithWindowList(std::shared_ptr<NSArray> windowList);
};
