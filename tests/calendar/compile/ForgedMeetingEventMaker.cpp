// Compiled by the test command, never linked. A program that defines a function with the
// signature of a maker of meeting-event records, or a class named like the service,
// must not get a record out of it; without FORGED the same file compiles, so the
// failure comes from the forgery and from nothing else.
#include "zrkeel/ZRMeetingEvent.h"

#if defined(FORGED_FUNCTION)
std::shared_ptr<ZRMeetingEvent> makeMeetingEvent(std::string meetingId, std::optional<std::string> title,
                                                 std::optional<std::string> organizer,
                                                 std::optional<NSDate> startDate) {
  return std::make_shared<ZRMeetingEvent>(ZRMeetingEvent::Key{}, std::move(meetingId), std::move(title),
                                          std::move(organizer), startDate);
}
#elif defined(FORGED_CLASS)
class ZREventKit {
 public:
  static std::shared_ptr<ZRMeetingEvent> make() {
    return std::make_shared<ZRMeetingEvent>(ZRMeetingEvent::Key{}, "m1-2-3", std::nullopt, std::nullopt,
                                            std::nullopt);
  }
};
#endif

int main() { return 0; }
