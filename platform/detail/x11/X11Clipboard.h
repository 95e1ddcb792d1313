#pragma once

// The CLIPBOARD selection of an X11 display, for the general pasteboard. Only
// platform/ sources include this header.

#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/appkit/NSPasteboard.h"
#include "platform/detail/DetachedOwner.h"
#include "platform/detail/x11/X11Connection.h"
#include "platform/detail/x11/X11SelectionReader.h"

namespace zrkeel::platform::x11 {

// Whether the CLIPBOARD's owner offers text (see selectionOffersText); noText when
// there is no owner.
SelectionOffer clipboardOffersText(Connection& connection);

// The CLIPBOARD's text as UTF-8 (see readSelectionText); refused when there is no owner.
SelectionText readClipboardText(Connection& connection);

// A copy waits this long for the owner program's report: its start, connecting, and
// the four answers it then waits for (X11SelectionOwner.h).
inline constexpr std::chrono::milliseconds kOwnerReportTimeout = kOwnerStartAllowance + kConnectTimeout + 4 * kAnswerTimeout;

// Makes the text the CLIPBOARD's content for as long as no other client takes the
// selection, also after this process has exited: the clipboard's owner program
// (DetachedOwner.h) connects on its own, answers TARGETS, UTF8_STRING, TEXT and STRING
// (Latin-1, with ? for what Latin-1 lacks), sends large texts in INCR chunks, and
// exits once another client owns the selection and its transfers are done. Succeeded
// once it owns the selection; otherwise why not (the display could not be reached, no
// owner took the selection, or the owner program could not be started or did not
// report within kOwnerReportTimeout).
ConnectFailure publishClipboardText(const std::string& utf8);

enum class Publication {
  taken,        // an owner process holds the text
  notTaken,     // the display was reached, but no owner took the selection
  unreachable,  // no display named, or it cannot be reached
};

// publishClipboardText without a connection of this process's own (the owner opens
// its own), with the failure reported as the pasteboard's status.
Publication publishOnDisplay(const std::string& utf8);

// The CLIPBOARD of $DISPLAY as a pasteboard store, over a connection opened now; null
// when no display is reachable, which it reports as the pasteboard's status. Its
// operations report their own failures (DisplayServiceStatus.h). Clearing leaves the
// selection as it is: it changes when a text is set.
std::unique_ptr<NSPasteboardStore> connectClipboardStore();

}  // namespace zrkeel::platform::x11
