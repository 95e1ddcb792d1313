// A window's entry from whatever an X server may answer about it: properties of every
// type, format and length, missing replies, any attributes and geometry. The entry
// always has the keys every window has, an alpha in 0...1, and a name that is
// well-formed UTF-8 unless the window said UTF8_STRING; the names' decoder keeps that
// promise for STRING and COMPOUND_TEXT whatever the bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/XcbReplies.h"
#include "platform/detail/x11/X11WindowEntry.h"
#include "platform/detail/x11/X11WindowNames.h"
#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "zrkeel/platform/foundation/NSNumber.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/ZRWindowInformation.h"

namespace {

using namespace zrkeel::platform::x11;

constexpr xcb_atom_t kFirstAtom = 300;  // the listing's atoms are numbered from here

std::vector<xcb_atom_t> listingAtoms() {
  std::vector<xcb_atom_t> atoms;
  for (std::size_t i = 0; i < windowAtomNames().size(); ++i) atoms.push_back(kFirstAtom + static_cast<xcb_atom_t>(i));
  return atoms;
}

// An atom the decoder may know: a predefined type, one of the listing's, or any.
xcb_atom_t someAtom(FuzzInput& in, const std::vector<xcb_atom_t>& atoms) {
  static constexpr xcb_atom_t kPredefined[] = {XCB_ATOM_NONE, XCB_ATOM_STRING, XCB_ATOM_CARDINAL, XCB_ATOM_ATOM,
                                               XCB_ATOM_WINDOW, XCB_ATOM_INTEGER};
  const std::uint8_t pick = in.byte();
  if (pick < 60) return kPredefined[pick % 6];
  if (pick < 240) return atoms[pick % atoms.size()];
  return in.raw32();
}

Reply<xcb_get_property_reply_t> property(FuzzInput& in, const std::vector<xcb_atom_t>& atoms) {
  if (in.byte() < 40) return nullptr;  // the request failed
  const xcb_atom_t type = someAtom(in, atoms);
  const std::uint8_t format = fuzzing::propertyFormat(in);
  std::string bytes;
  if (format == 32 && in.flag()) {
    // Atoms or cardinals the listing looks for.
    for (std::size_t n = in.byte() % 8; n > 0; --n) {
      xcb_atom_t value = someAtom(in, atoms);
      bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
  } else {
    bytes = in.take(in.byte());
  }
  return fuzzing::propertyReply(type, format, bytes, in.flag() ? in.raw32() : 0);
}

bool isWellFormed(const std::string& s) { return NSString::isWellFormedUTF8(s); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<xcb_atom_t> atoms = listingAtoms();
  FuzzInput in(data, size);
  WindowReplies w;
  w.client = in.raw32();
  if (in.byte() >= 20) {
    w.attributes = fuzzing::blank<xcb_get_window_attributes_reply_t>();
    w.attributes->map_state = in.byte() % 4;
    w.attributes->_class = static_cast<std::uint16_t>(in.byte() % 3);
  }
  if (in.byte() >= 20) {
    w.frameGeometry = fuzzing::blank<xcb_get_geometry_reply_t>();
    w.frameGeometry->x = static_cast<std::int16_t>(in.raw32());
    w.frameGeometry->y = static_cast<std::int16_t>(in.raw32());
    w.frameGeometry->width = static_cast<std::uint16_t>(in.raw32());
    w.frameGeometry->height = static_cast<std::uint16_t>(in.raw32());
    w.frameGeometry->border_width = static_cast<std::uint16_t>(in.raw32());
  }
  for (auto* p : {&w.pid, &w.netName, &w.name, &w.opacity, &w.type, &w.state, &w.wmState}) *p = property(in, atoms);
  if (in.flag()) w.resourcePid = in.raw32();

  // The names' decoder on its own, for every encoding.
  for (const auto* p : {w.netName.get(), w.name.get()}) {
    if (!p || xcb_get_property_value_length(p) < 0) continue;
    std::string bytes(static_cast<const char*>(xcb_get_property_value(p)),
                      static_cast<std::size_t>(xcb_get_property_value_length(p)));
    if (!isWellFormed(windowNameToUTF8(NameEncoding::String, bytes))) std::abort();
    if (!isWellFormed(windowNameToUTF8(NameEncoding::CompoundText, bytes))) std::abort();
    if (windowNameToUTF8(NameEncoding::UTF8String, bytes) != bytes) std::abort();
  }

  auto entry = windowEntry(w, atoms).asDictionary();
  if (!entry) std::abort();
  for (const auto& key : {kCGWindowNumber, kCGWindowBounds, kCGWindowIsOnscreen, kCGWindowAlpha, kCGWindowLayer}) {
    if (entry->objectForKey(key).isNil()) std::abort();
  }
  double alpha = entry->objectForKey(kCGWindowAlpha).asNumber()->doubleValue();
  if (!(alpha >= 0.0 && alpha <= 1.0)) std::abort();

  // Its record answers every operation; the name is whatever the entry holds, made
  // well-formed by the text type.
  ZRWindowInformationImpl record(entry);
  (void)record.isOnscreen();
  CGRect frame = record.windowFrame();
  if (!std::isfinite(frame.size.width) || !std::isfinite(frame.size.height)) std::abort();
  if (record.windowNumber()->unsignedIntValue() != w.client) std::abort();
  (void)record.pid();
  (void)record.windowLevel();
  if (!isWellFormed(record.windowName())) std::abort();
  return 0;
}
