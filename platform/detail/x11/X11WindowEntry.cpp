/*
 * Turns the X server's replies about one window into the dictionary that describes it. Nothing
 * here talks to the server: the replies and the interned atoms are passed in, and a reader that
 * borrows both derives each value from them. Property data passes through one check for being set
 * and one for 32-bit format, so a missing or malformed numeric property reads as no values and the
 * entry falls back to a default or omits the key. Atoms are looked up by their place in the name
 * table.
 */
#include "platform/detail/x11/X11WindowEntry.h"

#include <algorithm>
#include <string_view>

#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"
#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "zrkeel/platform/foundation/NSDictionary.h"
#include "zrkeel/platform/foundation/NSNumber.h"
#include "platform/detail/x11/X11WindowNames.h"

namespace zrkeel::platform::x11 {
namespace {

constexpr std::uint32_t kIconicState = 3;  // WM_STATE

// Holds references only, so the replies and the atoms must outlive it.
class EntryReader {
 public:
  EntryReader(const WindowReplies& w, const std::vector<xcb_atom_t>& atoms) : w_(w), atoms_(atoms) {}

  std::optional<std::string> windowName() const {
    // WM_NAME is used only when _NET_WM_NAME is not set; one that is set but not in 8-bit format
    // gives no name at all.
    const xcb_get_property_reply_t* p = present(w_.netName.get()) ? w_.netName.get() : w_.name.get();
    if (!present(p) || p->format != 8) return std::nullopt;
    std::string_view bytes(static_cast<const char*>(xcb_get_property_value(p)),
                           static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(p))));
    NameEncoding encoding = NameEncoding::String;
    if (p->type == atom(UTF8_STRING)) encoding = NameEncoding::UTF8String;
    if (p->type == atom(COMPOUND_TEXT)) encoding = NameEncoding::CompoundText;
    return windowNameToUTF8(encoding, bytes);
  }

  bool hasState(WindowAtom a) const {
    auto states = cardinals(w_.state.get());
    return std::find(states.begin(), states.end(), atom(a)) != states.end();
  }

  CGWindowLevel layer() const {
    for (std::uint32_t type : cardinals(w_.type.get())) {
      // A missing atom reads as XCB_ATOM_NONE, so a zero in the list would otherwise match it.
      if (type == XCB_ATOM_NONE) continue;
      if (type == atom(TYPE_DESKTOP)) return kCGDesktopWindowLevel;
      if (type == atom(TYPE_DOCK)) return kCGDockWindowLevel;
      if (type == atom(TYPE_MENU)) return kCGTornOffMenuWindowLevel;
      if (type == atom(TYPE_DROPDOWN_MENU) || type == atom(TYPE_POPUP_MENU) || type == atom(TYPE_COMBO))
        return kCGPopUpMenuWindowLevel;
      if (type == atom(TYPE_NOTIFICATION)) return kCGStatusWindowLevel;
      if (type == atom(TYPE_TOOLTIP)) return kCGHelpWindowLevel;
      if (type == atom(TYPE_DND)) return kCGDraggingWindowLevel;
      // The first recognised type decides and unknown ones are passed over. These ordinary types
      // end the search and leave the level to the states: DIALOG followed by DOCK, with the modal
      // state, gives the modal panel level.
      if (type == atom(TYPE_NORMAL) || type == atom(TYPE_DIALOG) || type == atom(TYPE_UTILITY) ||
          type == atom(TYPE_TOOLBAR) || type == atom(TYPE_SPLASH))
        break;
    }
    if (hasState(NET_WM_STATE_MODAL)) return kCGModalPanelWindowLevel;
    if (hasState(NET_WM_STATE_ABOVE)) return kCGFloatingWindowLevel;
    if (hasState(NET_WM_STATE_BELOW)) return -1;
    return kCGNormalWindowLevel;
  }

  NSAny entry() const {
    NSDictionary::Entries e;
    e.emplace(kCGWindowNumber, NSNumber::numberWithUnsignedInt(w_.client));
    std::optional<std::uint32_t> pid = cardinal(w_.pid.get());
    // A pid of 0 counts as unknown; when both sources lack one, the key is left out.
    if (!pid.value_or(0)) pid = w_.resourcePid;
    if (pid.value_or(0)) e.emplace(kCGWindowOwnerPID, NSNumber::numberWithInt(static_cast<int>(*pid)));
    if (auto name = windowName()) e.emplace(kCGWindowName, NSString(*name));
    CGRect bounds = CGRectZero;
    if (const auto* g = w_.frameGeometry.get()) {
      // X reports the size without the border but the position of its outer corner, so both sides
      // are added: width 800 with border 2 becomes 804.
      CGFloat border = 2.0 * g->border_width;
      bounds = CGRectMake(g->x, g->y, g->width + border, g->height + border);
    }
    e.emplace(kCGWindowBounds, CGRectCreateDictionaryRepresentation(bounds));
    auto wmState = cardinals(w_.wmState.get());
    bool iconic = (!wmState.empty() && wmState[0] == kIconicState) || hasState(NET_WM_STATE_HIDDEN);
    bool viewable = w_.attributes && w_.attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    e.emplace(kCGWindowIsOnscreen, NSNumber::numberWithBool(viewable && !iconic));
    auto opacity = cardinal(w_.opacity.get());
    // Opacity is a fraction of the largest 32-bit value: 0x80000000 gives about 0.5. An unset
    // property means opaque, while a set 0 gives 0.0.
    e.emplace(kCGWindowAlpha, NSNumber::numberWithDouble(opacity ? *opacity / 4294967295.0 : 1.0));
    e.emplace(kCGWindowLayer, NSNumber::numberWithInt(layer()));
    return NSDictionary::dictionaryWithEntries(std::move(e));
  }

 private:
  xcb_atom_t atom(WindowAtom a) const { return a < atoms_.size() ? atoms_[a] : xcb_atom_t{XCB_ATOM_NONE}; }

  const WindowReplies& w_;
  const std::vector<xcb_atom_t>& atoms_;
};

}  // namespace

// Each name's index must equal its WindowAtom value, as UTF8_STRING is 4 in both; a name added in
// only one place shifts the atoms after it.
const std::vector<std::string>& windowAtomNames() {
  static const std::vector<std::string> names{
      "_NET_SUPPORTING_WM_CHECK",
      "_NET_CLIENT_LIST_STACKING",
      "_NET_WM_PID",
      "_NET_WM_NAME",
      "UTF8_STRING",
      "COMPOUND_TEXT",
      "WM_STATE",
      "_NET_WM_WINDOW_OPACITY",
      "_NET_WM_WINDOW_TYPE",
      "_NET_WM_STATE",
      "_NET_WM_STATE_HIDDEN",
      "_NET_WM_STATE_ABOVE",
      "_NET_WM_STATE_BELOW",
      "_NET_WM_STATE_MODAL",
      "_NET_WM_WINDOW_TYPE_DESKTOP",
      "_NET_WM_WINDOW_TYPE_DOCK",
      "_NET_WM_WINDOW_TYPE_TOOLBAR",
      "_NET_WM_WINDOW_TYPE_MENU",
      "_NET_WM_WINDOW_TYPE_UTILITY",
      "_NET_WM_WINDOW_TYPE_SPLASH",
      "_NET_WM_WINDOW_TYPE_DIALOG",
      "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
      "_NET_WM_WINDOW_TYPE_POPUP_MENU",
      "_NET_WM_WINDOW_TYPE_TOOLTIP",
      "_NET_WM_WINDOW_TYPE_NOTIFICATION",
      "_NET_WM_WINDOW_TYPE_COMBO",
      "_NET_WM_WINDOW_TYPE_DND",
      "_NET_WM_WINDOW_TYPE_NORMAL",
  };
  return names;
}

// A property that is not set comes back as a reply of type None, not as an error. One of another
// type than requested still counts as set, but carries no value.
bool present(const xcb_get_property_reply_t* p) noexcept { return p && p->type != XCB_ATOM_NONE; }

std::optional<std::uint32_t> cardinal(const xcb_get_property_reply_t* p) noexcept {
  auto values = cardinals(p);
  if (values.empty()) return std::nullopt;
  return values[0];
}

// The span points into the reply and is valid only while that lives. Bytes short of a whole value
// are dropped: 6 bytes give one.
std::span<const std::uint32_t> cardinals(const xcb_get_property_reply_t* p) noexcept {
  if (!present(p) || p->format != 32 || xcb_get_property_value_length(p) < 4) return {};
  return {static_cast<const std::uint32_t*>(xcb_get_property_value(p)),
          static_cast<std::size_t>(xcb_get_property_value_length(p)) / 4};
}

NSAny windowEntry(const WindowReplies& window, const std::vector<xcb_atom_t>& atoms) {
  return EntryReader(window, atoms).entry();
}

}  // namespace zrkeel::platform::x11
