/*
 * Builds a meeting record by moving the caller's strings into its fields; the start date is
 * copied.
 */
#include "zrkeel/ZRMeetingEvent.h"

ZRMeetingEvent::ZRMeetingEvent(Key, std::string meetingId, std::optional<std::string> title,
                               std::optional<std::string> organizer, std::optional<NSDate> startDate)
    : meetingId_(std::move(meetingId)),
      title_(std::move(title)),
      organizer_(std::move(organizer)),
      startDate_(startDate) {}

