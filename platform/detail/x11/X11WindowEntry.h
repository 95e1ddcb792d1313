#pragma once

// A window-list entry made from what the X server answered about one window. Only
// platform/ sources, tests and fuzz targets include this header.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zrkeel/platform/foundation/NSAny.h"
#include "platform/detail/x11/X11Connection.h"

namespace zrkeel::platform::x11 {

// The atoms the listing reads, interned together in this order.
enum WindowAtom : std::size_t {
  NET_SUPPORTING_WM_CHECK,
  NET_CLIENT_LIST_STACKING,
  NET_WM_PID,
  NET_WM_NAME,
  UTF8_STRING,
  COMPOUND_TEXT,
  WM_STATE,
  NET_WM_WINDOW_OPACITY,
  NET_WM_WINDOW_TYPE,
  NET_WM_STATE,
  NET_WM_STATE_HIDDEN,
  NET_WM_STATE_ABOVE,
  NET_WM_STATE_BELOW,
  NET_WM_STATE_MODAL,
  TYPE_DESKTOP,
  TYPE_DOCK,
  TYPE_TOOLBAR,
  TYPE_MENU,
  TYPE_UTILITY,
  TYPE_SPLASH,
  TYPE_DIALOG,
  TYPE_DROPDOWN_MENU,
  TYPE_POPUP_MENU,
  TYPE_TOOLTIP,
  TYPE_NOTIFICATION,
  TYPE_COMBO,
  TYPE_DND,
  TYPE_NORMAL,
  ATOM_COUNT
};

// Their names, in the order of WindowAtom.
const std::vector<std::string>& windowAtomNames();

// What was read about one window.
struct WindowReplies {
  xcb_window_t client = XCB_WINDOW_NONE;  // the window the entry describes
  Reply<xcb_get_window_attributes_reply_t> attributes;
  Reply<xcb_get_geometry_reply_t> frameGeometry;  // of its frame
  Reply<xcb_get_property_reply_t> pid, netName, name, opacity, type, state, wmState;
  std::optional<std::uint32_t> resourcePid;  // its client's, from the X-Resource extension
};

// Whether the property is set.
bool present(const xcb_get_property_reply_t* p) noexcept;
// The first of its 32-bit values, when it has one.
std::optional<std::uint32_t> cardinal(const xcb_get_property_reply_t* p) noexcept;
// Its 32-bit values (none unless its format is 32).
std::span<const std::uint32_t> cardinals(const xcb_get_property_reply_t* p) noexcept;

// The entry's dictionary (CGWindow.h says what each key holds), read with the atoms of
// windowAtomNames. A window whose attributes or geometry are missing is off screen at
// the zero rectangle.
NSAny windowEntry(const WindowReplies& window, const std::vector<xcb_atom_t>& atoms);

}  // namespace zrkeel::platform::x11
