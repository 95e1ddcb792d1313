/*
 * Offers a text as an X selection and hands it to the clients that ask, for as long as this
 * program owns the selection. serveClipboardText connects, lets an Owner take the selection,
 * reports the outcome once and then stays in the Owner's event loop. Each request is answered by
 * writing a property on the requestor's window and notifying it; a text too large for one write
 * becomes a Transfer, which later property events move forward. Transfers hold views and no
 * copies, so the texts they point to must stay unchanged until the loop ends.
 */
#include "platform/detail/x11/X11SelectionOwner.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/detail/x11/X11ClipboardAtoms.h"

namespace zrkeel::platform::x11 {
namespace {

// Latin-1 for STRING requests: code points above U+00FF (and ill-formed bytes) become ?.
std::string utf8ToLatin1(std::string_view utf8) {
  std::string latin1;
  latin1.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    // The sequence length according to the lead byte; a stray continuation byte counts as 1 and
    // becomes a single ?.
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
    // Lead bytes up to 0xC3 reach U+00FF at most. For C3 A9, 3 << 6 is 0xC0, and 0x29 from the
    // second byte makes it 0xE9.
    if (length == 2 && i + 1 < utf8.size() && byte <= 0xC3) {
      latin1.push_back(static_cast<char>(((byte & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
    } else {
      latin1.push_back(byte < 0x80 ? static_cast<char>(byte) : '?');
    }
    // A sequence cut off at the end of the text must not carry i past it.
    i += std::min(length, utf8.size() - i);
  }
  return latin1;
}

// One INCR transfer under way, identified by requestor and property together.
struct Transfer {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  // Points into the caller's text or into Owner::latin1_.
  std::string_view data;
  // Bytes already written; equal to data.size() when only the empty closing chunk is left.
  std::size_t offset = 0;
  Clock::time_point lastActivity;
};

class Owner {
 public:
  // The text stays the caller's, and must outlive the owner.
  Owner(Connection& connection, const SelectionAtoms& atoms, std::string_view utf8)
      : connection_(connection), c_(connection.get()), atoms_(atoms), utf8_(utf8) {
    // Chunks stay well inside the largest request the server takes (which may take a
    // round trip to learn); large ones keep an INCR transfer to a few round trips.
    connection_.expectAnswers();
    // The maximum is given in 4-byte units.
    std::size_t maximum = static_cast<std::size_t>(xcb_get_maximum_request_length(c_)) * 4;
    // The 1024 bytes leave room for the request's own header. A maximum of 65535 units is 262140
    // bytes and gives chunks of 261116; larger maxima stop at 1 MiB.
    chunk_ = std::min<std::size_t>(std::size_t{1} << 20, maximum > 1024 ? maximum - 1024 : 1024);
  }

  // Takes the selection; true once the server names this window its owner.
  bool takeSelection() {
    xcb_screen_t* screen = defaultScreen(c_);
    window_ = xcb_generate_id(c_);
    // Without this mask the server would not report the property change that supplies the
    // timestamp below.
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    // A server timestamp for the ownership: the time of an empty property change.
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, atoms_.property, XCB_ATOM_STRING, 8, 0, nullptr);
    // The event waited for is caused by these requests, so they must leave the buffer first.
    xcb_flush(c_);
    const Clock::time_point deadline = Clock::now() + kAnswerTimeout;
    // Later than the event wait's own deadline: nextEvent gives up after 2 seconds, the watchdog
    // only after 4, so a missing event does not by itself cost the connection.
    connection_.expectAnswersBy(deadline + kAnswerTimeout);
    for (;;) {
      auto event = nextEvent(c_, deadline);
      if (!event) return false;
      if (eventType(event.get()) != XCB_PROPERTY_NOTIFY) continue;
      auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
      if (notify->window != window_) continue;
      // The real server time, kept because TIMESTAMP requests are answered with it as well.
      time_ = notify->time;
      break;
    }
    xcb_set_selection_owner(c_, window_, atoms_.selection, time_);
    // Setting the owner has no reply, and the server ignores it if the selection has changed hands
    // at a later time. Asking for the owner shows whether it took effect.
    auto cookie = xcb_get_selection_owner(c_, atoms_.selection);
    connection_.expectAnswers();
    Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c_, cookie, nullptr));
    // From here on, waiting is normal: requests may not come for hours, and a deadline left set
    // would end the connection.
    connection_.expectNothing();
    return owner && owner->owner == window_;
  }

  // Answers requests until another client owns the selection and the transfers under
  // way are done, or the display goes away.
  void serve() {
    // Counted from the last chunk written, not from the start, so a slow but active reader is not
    // cut off.
    constexpr auto kTransferTimeout = std::chrono::seconds(10);
    while (!(handedOver_ && transfers_.empty())) {
      // Wakes at least once a second so that stale transfers expire even when no events arrive.
      // Null means either a timeout or a broken connection, hence the error check that follows.
      auto event = nextEvent(c_, Clock::now() + std::chrono::seconds(1));
      if (xcb_connection_has_error(c_)) return;
      auto now = Clock::now();
      // A requestor that vanished mid-transfer never deletes the property again.
      transfers_.remove_if([&](const Transfer& t) { return now - t.lastActivity > kTransferTimeout; });
      if (!event) continue;
      switch (eventType(event.get())) {
        case XCB_SELECTION_REQUEST:
          answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
          break;
        case XCB_SELECTION_CLEAR: {
          auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event.get());
          if (clear->selection == atoms_.selection) handedOver_ = true;
          break;
        }
        case XCB_PROPERTY_NOTIFY:
          continueTransfer(*reinterpret_cast<xcb_property_notify_event_t*>(event.get()));
          break;
        default:
          break;
      }
      // The handlers only queue their requests; a requestor would otherwise wait for an answer
      // still in the buffer.
      xcb_flush(c_);
    }
    // The last chunk must reach the server before the connection closes: a round trip.
    auto cookie = xcb_get_input_focus(c_);
    connection_.expectAnswers();
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c_, cookie, nullptr));
  }

 private:
  void answer(const xcb_selection_request_event_t& request) {
    // Obsolete clients name no property: the target is the property then.
    xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    // After the handover new requests are refused, while transfers already begun go on.
    bool answered = !handedOver_ && request.selection == atoms_.selection;
    if (answered) {
      if (request.target == atoms_.targets) {
        const xcb_atom_t targets[] = {atoms_.targets, atoms_.timestamp, atoms_.utf8String, atoms_.text,
                                      XCB_ATOM_STRING};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            std::size(targets), targets);
      } else if (request.target == atoms_.timestamp) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1,
                            &time_);
      } else if (request.target == atoms_.utf8String || request.target == atoms_.text) {
        // A TEXT request gets the same bytes, with UTF8_STRING as the property's type to tell the
        // requestor the encoding.
        send(request.requestor, property, atoms_.utf8String, utf8_);
      } else if (request.target == XCB_ATOM_STRING) {
        // Made when first asked for: most readers ask for UTF8_STRING.
        if (!latin1_) latin1_ = utf8ToLatin1(utf8_);
        send(request.requestor, property, XCB_ATOM_STRING, *latin1_);
      } else {
        answered = false;
      }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    // No property in the notification tells the requestor that it was refused.
    notify.property = answered ? property : xcb_atom_t{XCB_ATOM_NONE};
    // Must follow the property change: the requestor reads the property once this arrives, and the
    // server handles one client's requests in order.
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  }

  void send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, std::string_view data) {
    // An empty text also goes this way, as a single empty property.
    if (data.size() <= chunk_) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                          static_cast<std::uint32_t>(data.size()), data.data());
      return;
    }
    // INCR: announce the size, then write a chunk each time the requestor deletes the
    // property, and an empty one at the end.
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before the INCR announcement is written; otherwise the deletion that asks for the
    // first chunk could go unseen.
    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &mask);
    // INCR carries a lower bound on the size, so capping a larger text at UINT32_MAX is still
    // valid.
    auto size = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), UINT32_MAX));
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.incr, 32, 1, &size);
    transfers_.push_back({requestor, property, type, data, 0, Clock::now()});
  }

  // Each deletion by the requestor asks for the next chunk. With 1 MiB chunks, 2.5 MiB go out as
  // 1, 1 and 0.5 MiB, and the fourth deletion gets the empty chunk that ends the transfer.
  void continueTransfer(const xcb_property_notify_event_t& notify) {
    // Our own writes raise this event too, with the state for a new value; reacting to them would
    // overwrite chunks not yet read.
    if (notify.state != XCB_PROPERTY_DELETE) return;
    auto t = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& candidate) {
      return candidate.requestor == notify.window && candidate.property == notify.atom;
    });
    if (t == transfers_.end()) return;
    std::size_t length = std::min(chunk_, t->data.size() - t->offset);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, t->requestor, t->property, t->type, 8,
                        static_cast<std::uint32_t>(length), t->data.data() + t->offset);
    t->lastActivity = Clock::now();
    if (length > 0) {
      t->offset += length;
      return;
    }
    // Copied because erasing the transfer invalidates t.
    xcb_window_t requestor = t->requestor;
    transfers_.erase(t);
    // The event mask belongs to the window, not to one property: another transfer to the same
    // requestor still needs its deletion events.
    bool stillInUse = std::any_of(transfers_.begin(), transfers_.end(),
                                  [&](const Transfer& other) { return other.requestor == requestor; });
    if (!stillInUse) {
      std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
      xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &none);
    }
  }

  Connection& connection_;
  xcb_connection_t* c_;
  SelectionAtoms atoms_;
  std::string_view utf8_;
  std::optional<std::string> latin1_;
  std::size_t chunk_ = 0;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  // Replaced by the server's time in takeSelection, before the selection is claimed.
  xcb_timestamp_t time_ = XCB_CURRENT_TIME;
  // Set when the server reports the loss of the selection, and never reset: an Owner serves one
  // period of ownership.
  bool handedOver_ = false;
  std::list<Transfer> transfers_;
};

}  // namespace

void serveClipboardText(std::string_view utf8, const OwnerReport& report) {
  ConnectFailure failure;
  auto connection = connectToDisplay(&failure);
  // Used only when there is no connection; overwritten below otherwise.
  char outcome = failure.outcome == DisplayServiceOutcome::noDisplay ? kOwnerNoDisplay : kOwnerUnreachable;
  // Declared after the connection it refers to, so it is destroyed first.
  std::optional<Owner> owner;
  if (connection) {
    SelectionAtoms atoms = internClipboardAtoms(*connection);
    outcome = kOwnerNotTaken;
    if (complete(atoms)) {
      owner.emplace(*connection, atoms, utf8);
      if (owner->takeSelection()) outcome = kOwnerOwning;
    }
  }
  // The report is made for failures too, and before any request is served. Serving starts only if
  // it returns true; otherwise the connection closes here and the ownership ends with it.
  if (report(outcome) && outcome == kOwnerOwning) owner->serve();
}

}  // namespace zrkeel::platform::x11
