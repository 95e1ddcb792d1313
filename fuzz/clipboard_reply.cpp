// Reading the clipboard from an owner that answers anything: any events in any order
// (notifications for other windows, selections and properties, refusals), property
// replies of every type, format and length, INCR announcements and chunks of any size,
// failed requests, and time passing as it likes. A read always ends (by the deadlines,
// on a clock the input moves), never holds more than the size limit, and gives text
// only when the owner delivered it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/XcbReplies.h"
#include "platform/detail/x11/X11SelectionReader.h"

namespace {

using namespace zrkeel::platform::x11;

constexpr SelectionAtoms kAtoms{/*selection*/ 100, /*utf8String*/ 101, /*text*/ 102, /*targets*/ 103,
                                /*incr*/ 104,      /*timestamp*/ 105,  /*property*/ 106};

// The owner's answers, read from the input; once it is used up, nothing more comes.
class ScriptedWire final : public SelectionWire {
 public:
  explicit ScriptedWire(FuzzInput& in) : in_(in) {}

  xcb_window_t window() const override { return 0x400000 + conversions_; }
  void requestConversion(xcb_atom_t) override { ++conversions_; }
  Clock::time_point now() override { return now_; }

  Reply<xcb_generic_event_t> nextEvent(Clock::time_point deadline) override {
    now_ += std::chrono::milliseconds(in_.byte() * 10);
    if (in_.empty() || now_ >= deadline) {
      now_ = std::max(now_, deadline);
      return nullptr;
    }
    auto event = fuzzing::blank<xcb_generic_event_t>();
    const std::uint8_t kind = in_.byte();
    if (kind < 100) {
      auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
      notify->response_type = XCB_SELECTION_NOTIFY;
      notify->requestor = in_.byte() < 220 ? window() : in_.raw32();
      notify->selection = in_.byte() < 220 ? kAtoms.selection : in_.raw32();
      const std::uint8_t property = in_.byte();
      notify->property = property < 180 ? kAtoms.property : property < 240 ? xcb_atom_t{XCB_ATOM_NONE} : in_.raw32();
    } else if (kind < 220) {
      auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
      notify->response_type = XCB_PROPERTY_NOTIFY;
      notify->window = in_.byte() < 220 ? window() : in_.raw32();
      notify->atom = in_.byte() < 220 ? kAtoms.property : in_.raw32();
      notify->state = in_.byte() < 200 ? XCB_PROPERTY_NEW_VALUE : XCB_PROPERTY_DELETE;
    } else {
      event->response_type = in_.byte();
    }
    return event;
  }

  Reply<xcb_get_property_reply_t> readProperty(std::uint32_t, std::uint32_t length) override {
    if (in_.empty() || in_.byte() < 8) return nullptr;  // the request failed
    static constexpr xcb_atom_t kTypes[] = {kAtoms.utf8String, kAtoms.incr, XCB_ATOM_STRING, XCB_ATOM_ATOM,
                                            XCB_ATOM_NONE,     kAtoms.targets};
    const std::uint8_t pick = in_.byte();
    const xcb_atom_t type = pick < 240 ? kTypes[pick % 6] : in_.raw32();
    const std::uint8_t format = fuzzing::propertyFormat(in_);
    std::string bytes;
    if (type == kAtoms.incr && in_.flag()) {
      std::uint32_t announced = in_.flag() ? in_.raw32() : in_.byte();
      bytes.assign(reinterpret_cast<const char*>(&announced), sizeof announced);
    } else if (in_.byte() < 8) {
      // A large chunk, the same byte over and over: what a flooding owner sends.
      bytes.assign(std::size_t{1} << (16 + in_.byte() % 9), static_cast<char>(in_.byte()));
    } else {
      bytes = in_.take(in_.byte());
    }
    if (bytes.size() > std::size_t{length} * 4) bytes.resize(std::size_t{length} * 4);
    const std::uint8_t after = in_.byte();
    const std::uint32_t bytesAfter = after < 200 ? 0 : after < 250 ? in_.byte() : in_.raw32();
    return fuzzing::propertyReply(type, format, bytes, bytesAfter);
  }

 private:
  FuzzInput& in_;
  Clock::time_point now_{};
  xcb_window_t conversions_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  ScriptedWire wire(in);
  const bool offersFirst = in.flag();
  if (offersFirst) (void)selectionOffersText(wire, kAtoms);
  SelectionText text = readSelectionText(wire, kAtoms);
  if (text.utf8.has_value() != (text.outcome == SelectionRead::delivered)) std::abort();
  if (text.utf8 && text.utf8->size() > 2 * kSelectionSizeLimit) std::abort();  // Latin-1 doubles at most
  // One read takes its deadlines on the wire's clock, whatever came.
  if (wire.now() - Clock::time_point{} > 4 * (kSelectionReadTimeout + kSelectionAnswerTimeout)) std::abort();
  return 0;
}
