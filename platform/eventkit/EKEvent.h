#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/eventkit/EKCalendar.h"
#include "zrkeel/platform/eventkit/EKParticipant.h"
#include "zrkeel/platform/foundation/NSDate.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/foundation/NSTimeZone.h"
#include "zrkeel/platform/Export.h"

class EKEventStore;

// An event, or one occurrence of a recurring event, as the store reads it; or a new
// event made with eventWithEventStore and given to saveEvent. Events the store hands
// out are snapshots: changing one changes nothing on disk until it is saved.
class ZR_EXPORT EKEvent : public NSObject {
 public:
  // The texts and people of an event, shared between the occurrences of one series.
  struct Details {
    std::optional<std::string> identifier;  // UID
    std::optional<std::string> title;       // SUMMARY
    std::optional<std::string> location;    // LOCATION
    std::optional<std::string> notes;       // DESCRIPTION
    std::shared_ptr<EKParticipant> organizer;
    std::shared_ptr<EKCalendar> calendar;
    std::shared_ptr<NSTimeZone> timeZone;
  };

  EKEvent(std::shared_ptr<const Details> details, std::optional<NSDate> start, std::optional<NSDate> end,
          bool allDay);
  EKEvent() = delete;

  // A new, unsaved event of the store, with nothing set.
  static std::shared_ptr<EKEvent> eventWithEventStore(const std::shared_ptr<EKEventStore>& store);

  const std::optional<std::string>& title() const noexcept { return details_->title; }
  const std::optional<std::string>& location() const noexcept { return details_->location; }
  const std::optional<std::string>& notes() const noexcept { return details_->notes; }
  const std::optional<NSDate>& startDate() const noexcept { return start_; }
  const std::optional<NSDate>& endDate() const noexcept { return end_; }
  // Whether the event takes whole days (iCalendar DATE values): its start is the local
  // midnight of its first day, its end the local midnight after its last.
  bool isAllDay() const noexcept { return allDay_; }
  // The zone the event's times are kept in: that of its TZID when the zone database
  // names it, UTC for UTC times; absent for all-day events, floating times (read in the
  // local zone) and zones of the file's own that the database does not name.
  const std::shared_ptr<NSTimeZone>& timeZone() const noexcept { return details_->timeZone; }
  // Absent when the event has no ORGANIZER.
  const std::shared_ptr<EKParticipant>& organizer() const noexcept { return details_->organizer; }
  const std::shared_ptr<EKCalendar>& calendar() const noexcept { return details_->calendar; }
  // The UID; absent until a new event is saved.
  const std::optional<std::string>& eventIdentifier() const noexcept { return details_->identifier; }

  void setTitle(std::optional<std::string> title);
  void setLocation(std::optional<std::string> location);
  void setNotes(std::optional<std::string> notes);
  void setStartDate(std::optional<NSDate> date) { start_ = date; }
  void setEndDate(std::optional<NSDate> date) { end_ = date; }
  void setAllDay(bool allDay) { allDay_ = allDay; }
  // A saved event's times are written as wall-clock times of the zone (TZID, with the
  // zone's VTIMEZONE); absent writes them in UTC. All-day events ignore it.
  void setTimeZone(std::shared_ptr<NSTimeZone> timeZone);
  void setCalendar(std::shared_ptr<EKCalendar> calendar);

  // The store the event was made for (absent for a read event or once it is gone).
  std::shared_ptr<EKEventStore> eventStore() const { return store_.lock(); }
  // Only the store sets these.
  void setEventStore(const std::shared_ptr<EKEventStore>& store) { store_ = store; }
  void setEventIdentifier(std::string identifier);
  const std::shared_ptr<const Details>& details() const noexcept { return details_; }
  void setDetails(std::shared_ptr<const Details> details) noexcept { details_ = std::move(details); }

 private:
  Details& mutableDetails();

  std::shared_ptr<const Details> details_;
  std::optional<NSDate> start_;
  std::optional<NSDate> end_;
  bool allDay_ = false;
  std::weak_ptr<EKEventStore> store_;
};
