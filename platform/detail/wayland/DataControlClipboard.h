#pragma once

// The compositor's clipboard through a data-control protocol (ext_data_control_manager_v1
// where it is offered and built in, else zwlr_data_control_manager_v1), which reads and
// sets the selection of the first seat without a window or keyboard focus. Only
// platform/ sources and tests include this header.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/appkit/NSPasteboard.h"
#include "platform/detail/DetachedOwner.h"
#include "platform/detail/wayland/Registry.h"

namespace zrkeel::platform::wayland {

// A clipboard text larger than this reads as absent.
inline constexpr std::size_t kClipboardSizeLimit = std::size_t{256} << 20;
// A whole read (connecting, asking, and the transfer) gives up after this long.
inline constexpr std::chrono::milliseconds kClipboardReadTimeout{3000};
// An owner drops a transfer its reader has not taken anything of for this long.
inline constexpr std::chrono::seconds kClipboardTransferTimeout{10};
// A copy waits this long for the owner program's report: its start, then its two
// bounded exchanges (connecting with the globals' listing, taking the selection).
inline constexpr std::chrono::milliseconds kOwnerReportTimeout = kOwnerStartAllowance + 2 * kAnswerTimeout;

// The text types an owner offers, and a reader asks for in this order.
inline constexpr const char* kClipboardTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                                      "TEXT", "STRING"};

// How far an exchange got.
enum class ClipboardReach {
  served,        // the compositor's clipboard answered
  noProtocol,    // the compositor offers no data-control protocol, or no seat
  noCompositor,  // no compositor named, reachable, or answering in time
  noOwner,       // a copy: the owner program could not be started, or did not report in time
};

struct ClipboardText {
  ClipboardReach reach = ClipboardReach::noCompositor;
  // Absent when the selection is empty, offers no text, is larger than the limit, or
  // its owner does not finish the transfer within the read's time.
  std::optional<std::string> text;
};
ClipboardText readClipboardText();

struct ClipboardOffer {
  ClipboardReach reach = ClipboardReach::noCompositor;
  bool text = false;  // the selection offers one of the text types
};
ClipboardOffer clipboardOffersText();

// Makes the text the selection for as long as no other client takes it, also after
// this process has exited: the clipboard's owner program (DetachedOwner.h) serves every
// text type (the same UTF-8 bytes, as wl-copy does), and exits once another client
// owns the selection and its transfers are done, or the compositor goes away. served
// once it owns the selection; noOwner, with the reason in *failure, when the program
// could not be started or did not report within kOwnerReportTimeout. The owner
// connects through WAYLAND_DISPLAY (a WAYLAND_SOCKET descriptor cannot be shared with
// it): without it the answer is noCompositor.
ClipboardReach publishClipboardText(const std::string& utf8, std::string* failure = nullptr);

// The selection as a pasteboard store over a connection opened now (its reads and
// setting as above; clearing leaves the selection as it is: it changes when a text is
// set). Null when no compositor answers, or it offers no data-control protocol or no
// seat.
std::unique_ptr<NSPasteboardStore> connectClipboardStore();

// The data-control global among the registry's that this build speaks, with its
// version; absent without one (or without a seat).
struct DataControlGlobal {
  std::string interface;
  unsigned version = 0;
};
std::optional<DataControlGlobal> dataControlGlobal(const Registry& registry);

}  // namespace zrkeel::platform::wayland
