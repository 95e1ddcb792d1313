/*
 * Interns the clipboard's atoms in one batch and checks that none is missing.
 */
#include "platform/detail/x11/X11ClipboardAtoms.h"

namespace zrkeel::platform::x11 {

SelectionAtoms internClipboardAtoms(Connection& connection) {
  // Positions matter: a[0] to a[6] initialise SelectionAtoms in order, so a name moved here must
  // move below too.
  auto a = internAtoms(connection, {"CLIPBOARD", "UTF8_STRING", "TEXT", "TARGETS", "INCR", "TIMESTAMP", "ZRKEEL_SELECTION"});
  return {a[0], a[1], a[2], a[3], a[4], a[5], a[6]};
}

bool complete(const SelectionAtoms& atoms) {
  for (xcb_atom_t atom : {atoms.selection, atoms.utf8String, atoms.text, atoms.targets, atoms.incr,
                          atoms.timestamp, atoms.property}) {
    if (atom == XCB_ATOM_NONE) return false;
  }
  return true;
}

}  // namespace zrkeel::platform::x11
