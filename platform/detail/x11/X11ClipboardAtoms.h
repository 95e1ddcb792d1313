#pragma once

// The CLIPBOARD's atoms, which its reader and its owner program intern alike. Only
// platform/ sources include this header.

#include "platform/detail/x11/X11Connection.h"
#include "platform/detail/x11/X11SelectionReader.h"

namespace zrkeel::platform::x11 {

// CLIPBOARD, the text targets, TARGETS, INCR, TIMESTAMP and the property the reader
// receives on, in one round trip; an atom that could not be interned is XCB_ATOM_NONE.
SelectionAtoms internClipboardAtoms(Connection& connection);

// Whether every atom was interned.
bool complete(const SelectionAtoms& atoms);

}  // namespace zrkeel::platform::x11
