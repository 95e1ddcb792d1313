#pragma once

// The owner side of the X11 CLIPBOARD, run by the clipboard's owner program
// (OwnerProgram.h), never inside an application. Only platform/ sources include this
// header.

#include <string_view>

#include "platform/detail/OwnerProgram.h"

namespace zrkeel::platform::x11 {

// What the owner reports.
inline constexpr char kOwnerOwning = '1', kOwnerNotTaken = '0', kOwnerNoDisplay = 'n', kOwnerUnreachable = 'u';

// Connects to $DISPLAY, takes the CLIPBOARD and reports; then (when the report reached
// the library) answers TARGETS, UTF8_STRING, TEXT and STRING (Latin-1, with ? for what
// Latin-1 lacks), sends large texts in INCR chunks, and returns once another client
// owns the selection and its transfers are done, or the display goes away. Connecting
// is bounded by kConnectTimeout, and each of the four answers it then waits for (the
// atoms, the largest request, the ownership's timestamp, the owner check) by
// kAnswerTimeout.
void serveClipboardText(std::string_view utf8, const OwnerReport& report);

}  // namespace zrkeel::platform::x11
