#pragma once

// The window list over X11 (xcb). Only platform/ sources and tests include this header.

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <vector>

#include "zrkeel/platform/coregraphics/CGWindow.h"

namespace zrkeel::platform::x11 {

// Where a test may step into a listing.
struct WindowListHooks {
  // Called once it is known which windows the list describes (front to back), before
  // their properties are read (without a manager, the root's children have had their
  // attributes and WM_STATE read by then).
  std::function<void(const std::vector<xcb_window_t>& windows)> afterListing;
};

// The X11 backend of CGWindowListBackend (see CGWindow.h for what the entries hold).
//
// Every listing opens its own connection to $DISPLAY and batches its requests: all the
// requests of a step go out before the first reply is awaited, so a listing takes a
// handful of round trips whatever the number of windows. With a window manager that
// keeps _NET_CLIENT_LIST_STACKING (and whose _NET_SUPPORTING_WM_CHECK window is alive),
// the list is its managed windows; otherwise the root's children that are mapped (not
// input-only) or carry WM_STATE, where a child without WM_STATE that holds a window with
// WM_STATE (a frame, searched up to three levels down) is stood for by that window.
// A managed window's frame is its ancestor among the root's children.
// Either list is reversed to run front to back. A window that goes away during the
// listing is left out: every request's error comes back with its reply and is dropped,
// so nothing reaches standard error.
std::shared_ptr<CGWindowListBackend> makeWindowListBackend(WindowListHooks hooks = {});

}  // namespace zrkeel::platform::x11
