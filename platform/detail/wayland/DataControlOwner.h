#pragma once

// The owner side of the data-control clipboard, run by the clipboard's owner program
// (OwnerProgram.h), never inside an application. Only platform/ sources include this
// header.

#include <string_view>

#include "platform/detail/OwnerProgram.h"

namespace zrkeel::platform::wayland {

// What the owner reports.
inline constexpr char kOwnerServing = 's', kOwnerNoProtocol = 'p', kOwnerNoCompositor = 'c';

// Connects to WAYLAND_DISPLAY's socket, offers the text as every text type (the same
// UTF-8 bytes, as wl-copy does) and takes the first seat's selection, reports, then
// (when the report reached the library) serves until another client owns the selection
// and its transfers are done, or the compositor goes away. Connecting and taking the selection are each bounded by
// kAnswerTimeout.
void serveClipboardText(std::string_view utf8, const OwnerReport& report);

}  // namespace zrkeel::platform::wayland
