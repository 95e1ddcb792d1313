#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/foundation/NSDate.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"

// A calendar event that carries a meeting identifier (the letter m, one or two digits, a
// hyphen, one to three digits, a hyphen, one to three digits: m12-345-678), as the
// meeting search hands it out. Immutable: every field is set when the record is made.
// Applications receive records from the meeting search; only the library makes them.
class ZREventKit;

class ZR_EXPORT ZRMeetingEvent : public NSObject {
 public:
  // What the constructor asks for; only the calendar service can make one. The service
  // class is defined in full by the library's own header (included below), so no
  // program can declare a friend of its own that passes for it.
  class Key {
    explicit Key() = default;
    friend class ZREventKit;
  };

  ZRMeetingEvent(Key, std::string meetingId, std::optional<std::string> title, std::optional<std::string> organizer,
                 std::optional<NSDate> startDate);
  ZRMeetingEvent() = delete;

  // Exactly the characters matched in the event's location, notes or title.
  const std::string& meetingId() const noexcept { return meetingId_; }
  // The event's whole title, absent when it has none.
  const std::optional<std::string>& title() const noexcept { return title_; }
  // The organizer's display name; absent without an organizer or without a name.
  const std::optional<std::string>& organizer() const noexcept { return organizer_; }
  const std::optional<NSDate>& startDate() const noexcept { return startDate_; }

 private:
  const std::string meetingId_;
  const std::optional<std::string> title_;
  const std::optional<std::string> organizer_;
  const std::optional<NSDate> startDate_;
};

// A record is only ever met together with the service that makes it.
#include "zrkeel/ZREventKit.h"
