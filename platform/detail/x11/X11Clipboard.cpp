/*
 * Reads and sets the CLIPBOARD selection and offers both as a pasteboard store. Reading runs in
 * this process: the atoms are interned, the owner is looked up, and a ConnectionWire carries the
 * conversion requests, events and property reads for selectionOffersText and readSelectionText.
 * Setting hands the text to a detached owner process instead, because an X selection lasts only as
 * long as the client that owns it. ClipboardStore joins the two and turns failures into pasteboard
 * reports; setting a text drops its connection, which ends reading through that store.
 */
#include "platform/detail/x11/X11Clipboard.h"

#include <poll.h>

#include <cstdint>
#include <cstdlib>

#include "platform/detail/DetachedOwner.h"
#include "platform/detail/DisplayServiceReport.h"
#include "platform/detail/x11/X11ClipboardAtoms.h"
#include "platform/detail/x11/X11SelectionOwner.h"

namespace zrkeel::platform::x11 {
namespace {

// An unmapped window of the reader's own, to receive the converted selection on.
class ReceivingWindow {
 public:
  explicit ReceivingWindow(xcb_connection_t* c) : c_(c), window_(xcb_generate_id(c)) {
    xcb_screen_t* screen = defaultScreen(c);
    // Property changes are how the chunks of an INCR transfer announce themselves; SelectionNotify
    // arrives without a mask.
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
  }
  ~ReceivingWindow() {
    xcb_destroy_window(c_, window_);
    // xcb buffers requests, and no later one may follow to carry the destroy out.
    xcb_flush(c_);
  }
  ReceivingWindow(const ReceivingWindow&) = delete;
  ReceivingWindow& operator=(const ReceivingWindow&) = delete;
  xcb_window_t id() const { return window_; }

 private:
  xcb_connection_t* c_;
  xcb_window_t window_;
};

// The reader's side of the display: each conversion is asked for on a new window of
// its own, so that a late answer to an earlier one cannot pass for its answer.
class ConnectionWire final : public SelectionWire {
 public:
  ConnectionWire(Connection& connection, const SelectionAtoms& atoms) : connection_(connection), atoms_(atoms) {}
  // Lifts the deadline nextEvent set; otherwise the watchdog would shut down the idle connection
  // once it passed.
  ~ConnectionWire() override { connection_.expectNothing(); }

  xcb_window_t window() const override { return window_ ? window_->id() : xcb_window_t{XCB_WINDOW_NONE}; }

  void requestConversion(xcb_atom_t target) override {
    xcb_connection_t* c = connection_.get();
    window_.reset();
    window_.emplace(c);
    xcb_convert_selection(c, window_->id(), atoms_.selection, target, atoms_.property, XCB_CURRENT_TIME);
    // nextEvent only reads, so without the flush the request could sit in the buffer while it
    // waits for the answer.
    xcb_flush(c);
  }

  Reply<xcb_generic_event_t> nextEvent(Clock::time_point deadline) override {
    // The watchdog only ends a read stuck inside xcb, well after the deadline.
    connection_.expectAnswersBy(deadline + kAnswerTimeout);
    return x11::nextEvent(connection_.get(), deadline);
  }

  Reply<xcb_get_property_reply_t> readProperty(std::uint32_t offset, std::uint32_t length) override {
    xcb_connection_t* c = connection_.get();
    // The 1 deletes the property once it has been read to its end, which in an INCR transfer asks
    // the owner for the next chunk. Offset and length count 32-bit units: an offset of 256 starts
    // at byte 1024.
    auto cookie = xcb_get_property(c, 1, window(), atoms_.property, XCB_GET_PROPERTY_TYPE_ANY, offset, length);
    connection_.expectAnswers();
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
  }

 private:
  Connection& connection_;
  SelectionAtoms atoms_;
  std::optional<ReceivingWindow> window_;
};

bool ownerExists(Connection& connection, const SelectionAtoms& atoms) {
  xcb_connection_t* c = connection.get();
  auto cookie = xcb_get_selection_owner(c, atoms.selection);
  connection.expectAnswers();
  Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, cookie, nullptr));
  // A failed query gives a null reply and counts as no owner, so a caller that must tell the two
  // apart asks broken().
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace

SelectionOffer clipboardOffersText(Connection& connection) {
  SelectionAtoms atoms = internClipboardAtoms(connection);
  if (!complete(atoms) || !ownerExists(connection, atoms)) return SelectionOffer::noText;
  ConnectionWire wire(connection, atoms);
  return selectionOffersText(wire, atoms);
}

SelectionText readClipboardText(Connection& connection) {
  SelectionAtoms atoms = internClipboardAtoms(connection);
  if (!complete(atoms) || !ownerExists(connection, atoms)) return {SelectionRead::refused, {}};
  ConnectionWire wire(connection, atoms);
  return readSelectionText(wire, atoms);
}

ConnectFailure publishClipboardText(const std::string& utf8) {
  OwnerStart owner = startDetachedOwner(kX11Owner, utf8, kOwnerReportTimeout);
  const char* display = std::getenv("DISPLAY");
  const std::string name = display ? display : "";
  if (!owner.report) return {DisplayServiceOutcome::notTaken, owner.failure};
  // Report codes other than these three end in the default, as a selection that was not taken.
  switch (*owner.report) {
    case kOwnerOwning: return {};
    case kOwnerNoDisplay: return {DisplayServiceOutcome::noDisplay, "no display ($DISPLAY is not set)"};
    case kOwnerUnreachable: return {DisplayServiceOutcome::unreachable, "cannot connect to the X display " + name};
    default: return {DisplayServiceOutcome::notTaken, "the X display's clipboard could not be taken"};
  }
}

namespace {

void reportPasteboard(DisplayServiceOutcome outcome, std::string message) {
  reportDisplayService(DisplayService::pasteboard, outcome, std::move(message));
}

// A read that came to nothing because the owner or the display did not answer.
void reportSilence(const Connection& connection) {
  // A lost connection also shows as silence, so it is ruled out before the owner is blamed.
  if (connection.broken()) {
    reportPasteboard(DisplayServiceOutcome::connectionLost, connection.brokenMessage());
  } else {
    reportPasteboard(DisplayServiceOutcome::ownerSilent,
                     "the clipboard's owner did not deliver its text in time (" +
                         std::to_string(kSelectionAnswerTimeout.count() / 1000) + " s for each answer, " +
                         std::to_string(kSelectionReadTimeout.count() / 1000) + " s in all)");
  }
}

class ClipboardStore final : public NSPasteboardStore {
 public:
  explicit ClipboardStore(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

  void clear() override {}

  // Once the connection is dropped, holdsText answers false and text answers nothing without
  // asking the display, also when publishing fails.
  bool setText(const std::string& utf8) override {
    connection_.reset();  // the owner process opens its own
    return publishOnDisplay(utf8) == Publication::taken;
  }

  bool holdsText() override {
    if (!connection_) return false;
    switch (clipboardOffersText(*connection_)) {
      case SelectionOffer::text: return true;
      case SelectionOffer::noText: break;
      case SelectionOffer::noAnswer: reportSilence(*connection_); break;
    }
    // noText also comes back when interning the atoms or finding the owner failed on a dead
    // connection; broken() tells that from a clipboard without text.
    if (connection_->broken()) reportPasteboard(DisplayServiceOutcome::connectionLost, connection_->brokenMessage());
    return false;
  }

  std::optional<std::string> text() override {
    if (!connection_) return std::nullopt;
    SelectionText read = readClipboardText(*connection_);
    switch (read.outcome) {
      case SelectionRead::delivered: return std::move(read.utf8);
      case SelectionRead::refused:
        // Also what a display that stopped answering before the owner was asked gives.
        if (connection_->broken()) reportPasteboard(DisplayServiceOutcome::connectionLost, connection_->brokenMessage());
        // On a working connection a refusal is an ordinary answer and goes unreported.
        break;
      case SelectionRead::silent: reportSilence(*connection_); break;
      case SelectionRead::tooLarge:
        // The shift by 20 turns bytes into MiB: a limit of 16777216 would read as 16.
        reportPasteboard(DisplayServiceOutcome::tooLarge, "the clipboard's text is larger than " +
                                                              std::to_string(kSelectionSizeLimit >> 20) + " MiB");
        break;
    }
    return std::nullopt;
  }

 private:
  std::unique_ptr<Connection> connection_;
};

}  // namespace

Publication publishOnDisplay(const std::string& utf8) {
  const char* display = std::getenv("DISPLAY");
  // Checked here so that no owner process is started without a display to connect to; an empty
  // value counts as unset.
  if (!display || !*display) {
    reportPasteboard(DisplayServiceOutcome::noDisplay, "no display ($DISPLAY is not set)");
    return Publication::unreachable;
  }
  ConnectFailure published = publishClipboardText(utf8);
  switch (published.outcome) {
    case DisplayServiceOutcome::succeeded: return Publication::taken;
    case DisplayServiceOutcome::noDisplay:
    case DisplayServiceOutcome::unreachable:
      reportPasteboard(published.outcome, std::move(published.message));
      return Publication::unreachable;
    // Also covers an owner that could not be started or did not report, which publishClipboardText
    // gives as notTaken.
    default:
      reportPasteboard(published.outcome, std::move(published.message));
      return Publication::notTaken;
  }
}

std::unique_ptr<NSPasteboardStore> connectClipboardStore() {
  ConnectFailure failure;
  // failure is filled only when the result is null, so its outcome and message are read just
  // there.
  auto connection = connectToDisplay(&failure);
  if (!connection) {
    reportPasteboard(failure.outcome, std::move(failure.message));
    return nullptr;
  }
  return std::make_unique<ClipboardStore>(std::move(connection));
}

}  // namespace zrkeel::platform::x11
