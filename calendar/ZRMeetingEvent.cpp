#include "zrkeel/ZRMeetingEvent.h"

#include "calendar/MeetingId.h"

ZRMeetingEvent::ZRMeetingEvent(Key, std::string meetingId, std::optional<std::string> title,
                               std::optional<std::string> organizer, std::optional<NSDate> startDate)
    : meetingId_(std::move(meetingId)),
      title_(std::move(title)),
      organizer_(std::move(organizer)),
      startDate_(startDate) {}

std::shared_ptr<ZRMeetingEvent> makeMeetingEvent(std::string meetingId, std::optional<std::string> title,
                                                 std::optional<std::string> organizer,
                                                 std::optional<NSDate> startDate) {
  return std::make_shared<ZRMeetingEvent>(ZRMeetingEvent::Key{}, std::move(meetingId), std::move(title),
                                          std::move(organizer), startDate);
}
