#include "platform/detail/x11/X11SelectionReader.h"

#include <algorithm>
#include <cstring>

#include "platform/detail/x11/X11WindowNames.h"

namespace zrkeel::platform::x11 {
namespace {

enum class PropertyRead { read, failed, tooLarge };

// Appends the whole property to bytes and deletes it (the server deletes it with the
// last part); *taken is how many bytes it held.
PropertyRead takeProperty(SelectionWire& wire, std::string& bytes, xcb_atom_t* type, std::uint8_t* format,
                          std::size_t* taken) {
  constexpr std::uint32_t kPartLength = 1 << 20;  // in 32-bit units: 4 MiB a reply
  *taken = 0;
  for (std::uint32_t offset = 0;;) {
    Reply<xcb_get_property_reply_t> reply = wire.readProperty(offset, kPartLength);
    if (!reply) return PropertyRead::failed;
    const int length = xcb_get_property_value_length(reply.get());
    if (length < 0) return PropertyRead::failed;
    const auto size = static_cast<std::size_t>(length);
    if (size > kSelectionSizeLimit - bytes.size() || reply->bytes_after > kSelectionSizeLimit - bytes.size() - size)
      return PropertyRead::tooLarge;
    *type = reply->type;
    *format = reply->format;
    bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), size);
    *taken += size;
    if (reply->bytes_after == 0) return PropertyRead::read;
    // Parts of a property are addressed in 32-bit units; a part of whole units follows.
    if (size % 4 != 0 || size == 0) return PropertyRead::failed;
    offset += static_cast<std::uint32_t>(size / 4);
  }
}

// The next event that answers the reader, by the deadline; null when none came.
template <typename Event, typename Matches>
Reply<xcb_generic_event_t> awaitEvent(SelectionWire& wire, std::uint8_t type, Clock::time_point deadline,
                                      Matches matches) {
  // Events that are not the answer (other windows', other properties') neither extend
  // the wait nor hold the reader past the deadline.
  while (wire.now() < deadline) {
    auto event = wire.nextEvent(deadline);
    if (!event) return nullptr;
    if (eventType(event.get()) == type && matches(*reinterpret_cast<const Event*>(event.get()))) return event;
  }
  return nullptr;
}

}  // namespace

SelectionWire::~SelectionWire() = default;

SelectionValue convertSelection(SelectionWire& wire, const SelectionAtoms& atoms, xcb_atom_t target) {
  SelectionValue value;
  const Clock::time_point readDeadline = wire.now() + kSelectionReadTimeout;
  auto answerDeadline = [&] { return std::min(readDeadline, wire.now() + kSelectionAnswerTimeout); };

  wire.requestConversion(target);
  auto notified = awaitEvent<xcb_selection_notify_event_t>(
      wire, XCB_SELECTION_NOTIFY, answerDeadline(), [&](const xcb_selection_notify_event_t& notify) {
        return notify.requestor == wire.window() && notify.selection == atoms.selection;
      });
  if (!notified) return value;
  if (reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property == XCB_ATOM_NONE) {
    value.outcome = SelectionRead::refused;
    return value;
  }
  std::size_t taken = 0;
  switch (takeProperty(wire, value.bytes, &value.type, &value.format, &taken)) {
    case PropertyRead::failed: return SelectionValue{};
    case PropertyRead::tooLarge: return SelectionValue{SelectionRead::tooLarge, XCB_ATOM_NONE, 0, {}};
    case PropertyRead::read: break;
  }
  if (value.type != atoms.incr) {
    value.outcome = SelectionRead::delivered;
    return value;
  }

  // INCR: the value is a lower bound of the size; deleting the property (done above)
  // asks for the first chunk, every chunk is a new value of the property, and an empty
  // chunk ends the transfer.
  SelectionValue whole;
  whole.format = 8;
  if (value.format == 32 && value.bytes.size() >= 4) {
    std::uint32_t announced;
    std::memcpy(&announced, value.bytes.data(), sizeof announced);
    if (announced > kSelectionSizeLimit) return SelectionValue{SelectionRead::tooLarge, XCB_ATOM_NONE, 0, {}};
    // Owners announce the size they send: one allocation instead of one per doubling.
    whole.bytes.reserve(announced);
  }
  for (;;) {
    auto changed = awaitEvent<xcb_property_notify_event_t>(
        wire, XCB_PROPERTY_NOTIFY, answerDeadline(), [&](const xcb_property_notify_event_t& notify) {
          return notify.window == wire.window() && notify.atom == atoms.property &&
                 notify.state == XCB_PROPERTY_NEW_VALUE;
        });
    if (!changed) return SelectionValue{};
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    switch (takeProperty(wire, whole.bytes, &type, &format, &taken)) {
      case PropertyRead::failed: return SelectionValue{};
      case PropertyRead::tooLarge: return SelectionValue{SelectionRead::tooLarge, XCB_ATOM_NONE, 0, {}};
      case PropertyRead::read: break;
    }
    if (taken == 0) {
      whole.outcome = SelectionRead::delivered;
      return whole;
    }
    whole.type = type;
    whole.format = format;
  }
}

SelectionOffer selectionOffersText(SelectionWire& wire, const SelectionAtoms& atoms) {
  SelectionValue targets = convertSelection(wire, atoms, atoms.targets);
  if (targets.outcome == SelectionRead::silent) return SelectionOffer::noAnswer;
  // An owner that refuses TARGETS may still convert to text.
  if (targets.outcome != SelectionRead::delivered || targets.format != 32) return SelectionOffer::text;
  for (std::size_t i = 0; i + sizeof(xcb_atom_t) <= targets.bytes.size(); i += sizeof(xcb_atom_t)) {
    xcb_atom_t target;
    std::memcpy(&target, targets.bytes.data() + i, sizeof target);
    if (target == atoms.utf8String || target == atoms.text || target == XCB_ATOM_STRING) return SelectionOffer::text;
  }
  return SelectionOffer::noText;
}

SelectionText readSelectionText(SelectionWire& wire, const SelectionAtoms& atoms) {
  // The reply's type names the encoding; some owners send STRING whatever was asked for.
  auto decoded = [](SelectionValue& value) {
    return SelectionText{SelectionRead::delivered,
                         value.type == XCB_ATOM_STRING ? latin1ToUTF8(value.bytes) : std::move(value.bytes)};
  };
  SelectionValue utf8 = convertSelection(wire, atoms, atoms.utf8String);
  if (utf8.outcome == SelectionRead::delivered && utf8.format == 8) return decoded(utf8);
  if (utf8.outcome == SelectionRead::silent || utf8.outcome == SelectionRead::tooLarge) return {utf8.outcome, {}};
  SelectionValue latin1 = convertSelection(wire, atoms, XCB_ATOM_STRING);
  if (latin1.outcome == SelectionRead::delivered && latin1.format == 8) return decoded(latin1);
  if (latin1.outcome == SelectionRead::delivered) return {SelectionRead::refused, {}};
  return {latin1.outcome, {}};
}

}  // namespace zrkeel::platform::x11
