#pragma once

// The CLIPBOARD selection of an X11 display, for the general pasteboard. Only
// platform/ sources include this header.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/appkit/NSPasteboard.h"
#include "platform/detail/x11/X11Connection.h"

namespace zrkeel::platform::x11 {

// How long a read waits for the owner's next answer (a conversion, an INCR chunk)
// before it gives up: a dead or stuck owner cannot hang the reader.
inline constexpr std::chrono::milliseconds kSelectionAnswerTimeout{2000};

enum class SelectionOffer { text, noText, noAnswer };

// Whether the CLIPBOARD's owner offers text: UTF8_STRING, TEXT or STRING among its
// TARGETS (an owner that does not answer TARGETS is taken to offer text). noText when
// there is no owner.
SelectionOffer clipboardOffersText(xcb_connection_t* connection);

// The CLIPBOARD's text as UTF-8: converted to UTF8_STRING, else to STRING; a reply of
// type STRING is read as Latin-1. Large texts arrive in INCR chunks. Absent when there is no owner, it
// offers neither, or it stops answering for kSelectionAnswerTimeout.
std::optional<std::string> readClipboardText(xcb_connection_t* connection);

// Makes the text the CLIPBOARD's content for as long as no other client takes the
// selection, also after this process has exited: a small owner process, forked off
// and detached, answers TARGETS, UTF8_STRING, TEXT and STRING (Latin-1, with ? for
// what Latin-1 lacks), sends large texts in INCR chunks, and exits once another
// client owns the selection and its transfers are done. True once it owns the
// selection.
bool publishClipboardText(const std::string& utf8);

// The CLIPBOARD of $DISPLAY as a pasteboard store, over a connection opened now; null
// when no display is reachable. Clearing leaves the selection as it is: it changes
// when a text is set.
std::unique_ptr<NSPasteboardStore> connectClipboardStore();

}  // namespace zrkeel::platform::x11
