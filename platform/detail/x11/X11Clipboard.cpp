#include "platform/detail/x11/X11Clipboard.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "platform/detail/DetachedOwner.h"

namespace zrkeel::platform::x11 {
namespace {

using Clock = std::chrono::steady_clock;

struct Atoms {
  xcb_atom_t clipboard, utf8String, text, targets, incr, timestamp, property;
};

Atoms internSelectionAtoms(xcb_connection_t* c) {
  auto a = internAtoms(c, {"CLIPBOARD", "UTF8_STRING", "TEXT", "TARGETS", "INCR", "TIMESTAMP", "ZRKEEL_SELECTION"});
  return {a[0], a[1], a[2], a[3], a[4], a[5], a[6]};
}

bool complete(const Atoms& atoms) {
  for (xcb_atom_t atom : {atoms.clipboard, atoms.utf8String, atoms.text, atoms.targets, atoms.incr,
                          atoms.timestamp, atoms.property}) {
    if (atom == XCB_ATOM_NONE) return false;
  }
  return true;
}

std::uint8_t eventType(const xcb_generic_event_t* event) { return event->response_type & 0x7F; }

// The next event, or null once the deadline has passed or the connection broke.
Reply<xcb_generic_event_t> nextEvent(xcb_connection_t* c, Clock::time_point deadline) {
  for (;;) {
    if (xcb_generic_event_t* event = xcb_poll_for_event(c)) return Reply<xcb_generic_event_t>(event);
    if (xcb_connection_has_error(c)) return nullptr;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return nullptr;
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR) return nullptr;
  }
}

// An unmapped window of the reader's own, to receive the converted selection on.
class ReceivingWindow {
 public:
  explicit ReceivingWindow(xcb_connection_t* c) : c_(c), window_(xcb_generate_id(c)) {
    xcb_screen_t* screen = defaultScreen(c);
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
  }
  ~ReceivingWindow() {
    xcb_destroy_window(c_, window_);
    xcb_flush(c_);
  }
  ReceivingWindow(const ReceivingWindow&) = delete;
  ReceivingWindow& operator=(const ReceivingWindow&) = delete;
  xcb_window_t id() const { return window_; }

 private:
  xcb_connection_t* c_;
  xcb_window_t window_;
};

struct Property {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 0;
  std::string bytes;
};

// Reads the whole property and deletes it (the server deletes it with the last part).
std::optional<Property> takeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom) {
  constexpr std::uint32_t kPartLength = 1 << 20;  // in 32-bit units: 4 MiB a reply
  Property property;
  for (std::uint32_t offset = 0;;) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, atom, XCB_GET_PROPERTY_TYPE_ANY, offset, kPartLength), nullptr));
    if (!reply) return std::nullopt;
    property.type = reply->type;
    property.format = reply->format;
    auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    property.bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    if (reply->bytes_after == 0) return property;
    // Parts of a property are addressed in 32-bit units; a part of whole units follows.
    if (length % 4 != 0) return std::nullopt;
    offset += static_cast<std::uint32_t>(length / 4);
  }
}

// Asks the owner to convert the CLIPBOARD to the target and reads the answer, following
// INCR transfers. Absent when the owner refuses or stops answering (then *stalled).
std::optional<Property> convertClipboard(xcb_connection_t* c, const Atoms& atoms, xcb_atom_t target, bool* stalled) {
  *stalled = true;
  ReceivingWindow window(c);
  xcb_convert_selection(c, window.id(), atoms.clipboard, target, atoms.property, XCB_CURRENT_TIME);
  xcb_flush(c);
  for (;;) {
    auto event = nextEvent(c, Clock::now() + kSelectionAnswerTimeout);
    if (!event) return std::nullopt;
    if (eventType(event.get()) != XCB_SELECTION_NOTIFY) continue;
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
    if (notify->requestor != window.id() || notify->selection != atoms.clipboard) continue;
    if (notify->property == XCB_ATOM_NONE) {
      *stalled = false;
      return std::nullopt;
    }
    break;
  }
  auto property = takeProperty(c, window.id(), atoms.property);
  if (!property || property->type != atoms.incr) {
    *stalled = !property;
    return property;
  }

  // INCR: deleting the property (done above) asks for the first chunk; every chunk is
  // a new value of the property, and an empty chunk ends the transfer.
  Property whole;
  whole.format = 8;
  for (;;) {
    auto event = nextEvent(c, Clock::now() + kSelectionAnswerTimeout);
    if (!event) return std::nullopt;
    if (eventType(event.get()) != XCB_PROPERTY_NOTIFY) continue;
    auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
    if (notify->window != window.id() || notify->atom != atoms.property ||
        notify->state != XCB_PROPERTY_NEW_VALUE) {
      continue;
    }
    auto chunk = takeProperty(c, window.id(), atoms.property);
    xcb_flush(c);
    if (!chunk) return std::nullopt;
    if (chunk->bytes.empty()) {
      *stalled = false;
      return whole;
    }
    whole.type = chunk->type;
    whole.format = chunk->format;
    whole.bytes += chunk->bytes;
  }
}

bool ownerExists(xcb_connection_t* c, const Atoms& atoms) {
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms.clipboard), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

std::string latin1ToUTF8(const std::string& latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  for (unsigned char byte : latin1) {
    if (byte < 0x80) {
      utf8.push_back(static_cast<char>(byte));
    } else {
      utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return utf8;
}

// Latin-1 for STRING requests: code points above U+00FF (and ill-formed bytes) become ?.
std::string utf8ToLatin1(const std::string& utf8) {
  std::string latin1;
  latin1.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
    if (length == 2 && i + 1 < utf8.size() && byte <= 0xC3) {
      latin1.push_back(static_cast<char>(((byte & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
    } else {
      latin1.push_back(byte < 0x80 ? static_cast<char>(byte) : '?');
    }
    i += std::min(length, utf8.size() - i);
  }
  return latin1;
}

// ---- The owner process ----

struct Transfer {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  const std::string* data;
  std::size_t offset = 0;
  Clock::time_point lastActivity;
};

class Owner {
 public:
  Owner(xcb_connection_t* c, const Atoms& atoms, std::string utf8)
      : c_(c), atoms_(atoms), utf8_(std::move(utf8)), latin1_(utf8ToLatin1(utf8_)) {
    // Chunks stay well inside the largest request the server takes.
    std::size_t maximum = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4;
    chunk_ = std::min<std::size_t>(256 * 1024, maximum > 1024 ? maximum - 1024 : 1024);
  }

  // Takes the selection; true once the server names this window its owner.
  bool takeSelection() {
    xcb_screen_t* screen = defaultScreen(c_);
    window_ = xcb_generate_id(c_);
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    // A server timestamp for the ownership: the time of an empty property change.
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, atoms_.property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c_);
    for (;;) {
      auto event = nextEvent(c_, Clock::now() + kSelectionAnswerTimeout);
      if (!event) return false;
      if (eventType(event.get()) != XCB_PROPERTY_NOTIFY) continue;
      auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
      if (notify->window != window_) continue;
      time_ = notify->time;
      break;
    }
    xcb_set_selection_owner(c_, window_, atoms_.clipboard, time_);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atoms_.clipboard), nullptr));
    return owner && owner->owner == window_;
  }

  // Answers requests until another client owns the selection and the transfers under
  // way are done, or the display goes away.
  void serve() {
    constexpr auto kTransferTimeout = std::chrono::seconds(10);
    while (!(handedOver_ && transfers_.empty())) {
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
          if (clear->selection == atoms_.clipboard) handedOver_ = true;
          break;
        }
        case XCB_PROPERTY_NOTIFY:
          continueTransfer(*reinterpret_cast<xcb_property_notify_event_t*>(event.get()));
          break;
        default:
          break;
      }
      xcb_flush(c_);
    }
    // The last chunk must reach the server before the connection closes: a round trip.
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

 private:
  void answer(const xcb_selection_request_event_t& request) {
    // Obsolete clients name no property: the target is the property then.
    xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    bool answered = !handedOver_ && request.selection == atoms_.clipboard;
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
        send(request.requestor, property, atoms_.utf8String, utf8_);
      } else if (request.target == XCB_ATOM_STRING) {
        send(request.requestor, property, XCB_ATOM_STRING, latin1_);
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
    notify.property = answered ? property : xcb_atom_t{XCB_ATOM_NONE};
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  }

  void send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const std::string& data) {
    if (data.size() <= chunk_) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                          static_cast<std::uint32_t>(data.size()), data.data());
      return;
    }
    // INCR: announce the size, then write a chunk each time the requestor deletes the
    // property, and an empty one at the end.
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &mask);
    auto size = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), UINT32_MAX));
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.incr, 32, 1, &size);
    transfers_.push_back({requestor, property, type, &data, 0, Clock::now()});
  }

  void continueTransfer(const xcb_property_notify_event_t& notify) {
    if (notify.state != XCB_PROPERTY_DELETE) return;
    auto t = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& candidate) {
      return candidate.requestor == notify.window && candidate.property == notify.atom;
    });
    if (t == transfers_.end()) return;
    std::size_t length = std::min(chunk_, t->data->size() - t->offset);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, t->requestor, t->property, t->type, 8,
                        static_cast<std::uint32_t>(length), t->data->data() + t->offset);
    t->lastActivity = Clock::now();
    if (length > 0) {
      t->offset += length;
      return;
    }
    xcb_window_t requestor = t->requestor;
    transfers_.erase(t);
    bool stillInUse = std::any_of(transfers_.begin(), transfers_.end(),
                                  [&](const Transfer& other) { return other.requestor == requestor; });
    if (!stillInUse) {
      std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
      xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &none);
    }
  }

  xcb_connection_t* c_;
  Atoms atoms_;
  std::string utf8_;
  std::string latin1_;
  std::size_t chunk_ = 0;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  xcb_timestamp_t time_ = XCB_CURRENT_TIME;
  bool handedOver_ = false;
  std::list<Transfer> transfers_;
};

// The owner process's life: takes the selection, reports on the pipe, serves.
void runOwner(const std::string& utf8, const OwnerReport& report) {
  Connection connection = connectToDisplay();
  bool owning = false;
  std::optional<Owner> owner;
  if (connection) {
    Atoms atoms = internSelectionAtoms(connection.get());
    if (complete(atoms)) {
      owner.emplace(connection.get(), atoms, utf8);
      owning = owner->takeSelection();
    }
  }
  report(owning ? '1' : '0');
  if (owning) owner->serve();
}

}  // namespace

SelectionOffer clipboardOffersText(xcb_connection_t* c) {
  Atoms atoms = internSelectionAtoms(c);
  if (!complete(atoms) || !ownerExists(c, atoms)) return SelectionOffer::noText;
  ReceivingWindow window(c);
  xcb_convert_selection(c, window.id(), atoms.clipboard, atoms.targets, atoms.property, XCB_CURRENT_TIME);
  xcb_flush(c);
  for (;;) {
    auto event = nextEvent(c, Clock::now() + kSelectionAnswerTimeout);
    if (!event) return SelectionOffer::noAnswer;
    if (eventType(event.get()) != XCB_SELECTION_NOTIFY) continue;
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
    if (notify->requestor != window.id() || notify->selection != atoms.clipboard) continue;
    // An owner that refuses TARGETS may still convert to text.
    if (notify->property == XCB_ATOM_NONE) return SelectionOffer::text;
    break;
  }
  auto property = takeProperty(c, window.id(), atoms.property);
  if (!property || property->format != 32) return SelectionOffer::text;
  std::size_t count = property->bytes.size() / sizeof(xcb_atom_t);
  for (std::size_t i = 0; i < count; ++i) {
    xcb_atom_t target;
    std::memcpy(&target, property->bytes.data() + i * sizeof target, sizeof target);
    if (target == atoms.utf8String || target == atoms.text || target == XCB_ATOM_STRING) return SelectionOffer::text;
  }
  return SelectionOffer::noText;
}

std::optional<std::string> readClipboardText(xcb_connection_t* c) {
  Atoms atoms = internSelectionAtoms(c);
  if (!complete(atoms) || !ownerExists(c, atoms)) return std::nullopt;
  bool stalled = false;
  // The reply's type names the encoding; some owners send STRING whatever was asked for.
  auto decoded = [](Property& property) {
    return property.type == XCB_ATOM_STRING ? latin1ToUTF8(property.bytes) : std::move(property.bytes);
  };
  if (auto utf8 = convertClipboard(c, atoms, atoms.utf8String, &stalled); utf8 && utf8->format == 8) {
    return decoded(*utf8);
  }
  // An owner that stopped answering is not asked again.
  if (stalled) return std::nullopt;
  if (auto latin1 = convertClipboard(c, atoms, XCB_ATOM_STRING, &stalled); latin1 && latin1->format == 8) {
    return decoded(*latin1);
  }
  return std::nullopt;
}

bool publishClipboardText(const std::string& utf8) {
  auto outcome = startDetachedOwner([&utf8](const OwnerReport& report) { runOwner(utf8, report); },
                                    2 * kSelectionAnswerTimeout);
  return outcome == '1';
}

namespace {

class ClipboardStore final : public NSPasteboardStore {
 public:
  explicit ClipboardStore(Connection connection) : connection_(std::move(connection)) {}

  void clear() override {}

  bool setText(const std::string& utf8) override {
    connection_.reset();  // the owner process opens its own
    return publishClipboardText(utf8);
  }

  bool holdsText() override {
    return connection_ && clipboardOffersText(connection_.get()) == SelectionOffer::text;
  }

  std::optional<std::string> text() override {
    if (!connection_) return std::nullopt;
    return readClipboardText(connection_.get());
  }

 private:
  Connection connection_;
};

}  // namespace

std::unique_ptr<NSPasteboardStore> connectClipboardStore() {
  Connection connection = connectToDisplay();
  if (!connection) return nullptr;
  return std::make_unique<ClipboardStore>(std::move(connection));
}

}  // namespace zrkeel::platform::x11
