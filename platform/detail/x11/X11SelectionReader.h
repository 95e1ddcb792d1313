#pragma once

// Reading a selection's text from its owner's answers (the SelectionNotify, the
// property, INCR chunks), over a wire that the display connection or a test provides.
// Only platform/ sources, tests and fuzz targets include this header.

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/detail/x11/X11Connection.h"

namespace zrkeel::platform::x11 {

// How long a read waits for the owner's next answer (a conversion, an INCR chunk): a
// dead or stuck owner cannot hang the reader.
inline constexpr std::chrono::milliseconds kSelectionAnswerTimeout{2000};
// How long one read (a conversion with all its INCR chunks) may take in all: an owner
// that trickles a byte at a time cannot hold the reader either.
inline constexpr std::chrono::milliseconds kSelectionReadTimeout{4000};
// A text larger than this reads as absent: an owner streaming without end cannot
// exhaust the reader's memory.
inline constexpr std::size_t kSelectionSizeLimit = std::size_t{256} << 20;

struct SelectionAtoms {
  xcb_atom_t selection, utf8String, text, targets, incr, timestamp, property;
};

// What the reader exchanges with the display: its requests go out through here and the
// answers come back.
class SelectionWire {
 public:
  virtual ~SelectionWire();
  // The window the converted selection is put on.
  virtual xcb_window_t window() const = 0;
  // Asks the owner to convert the selection to the target, into the window's property.
  virtual void requestConversion(xcb_atom_t target) = 0;
  // The next event for the reader, or null once the deadline has passed or the
  // connection broke.
  virtual Reply<xcb_generic_event_t> nextEvent(Clock::time_point deadline) = 0;
  // Part of the window's property, from offset (in 32-bit units), at most length units;
  // deleted with its last part (GetProperty with delete). Null when the request failed.
  virtual Reply<xcb_get_property_reply_t> readProperty(std::uint32_t offset, std::uint32_t length) = 0;
  virtual Clock::time_point now() { return Clock::now(); }
};

enum class SelectionRead {
  delivered,  // the owner sent the converted selection
  refused,    // the owner answered that it cannot convert to the target
  silent,     // no answer in time (or the connection broke)
  tooLarge,   // more than kSelectionSizeLimit bytes
};

struct SelectionValue {
  SelectionRead outcome = SelectionRead::silent;
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 0;
  std::string bytes;
};

// Asks for the target and reads the answer, following INCR transfers, within
// kSelectionReadTimeout in all and kSelectionAnswerTimeout for each answer.
SelectionValue convertSelection(SelectionWire& wire, const SelectionAtoms& atoms, xcb_atom_t target);

enum class SelectionOffer { text, noText, noAnswer };

// Whether the owner offers text: UTF8_STRING, TEXT or STRING among its TARGETS (an owner
// that refuses TARGETS, or answers them oddly, is taken to offer text).
SelectionOffer selectionOffersText(SelectionWire& wire, const SelectionAtoms& atoms);

struct SelectionText {
  SelectionRead outcome = SelectionRead::silent;
  std::optional<std::string> utf8;  // when delivered
};

// The selection's text as UTF-8: converted to UTF8_STRING, else to STRING; a reply of
// type STRING is read as Latin-1. An owner that stopped answering is not asked again.
SelectionText readSelectionText(SelectionWire& wire, const SelectionAtoms& atoms);

}  // namespace zrkeel::platform::x11
