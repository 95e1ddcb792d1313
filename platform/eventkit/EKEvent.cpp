/*
 * Makes events and changes their texts, calendar and zone by copying before writing. Events can
 * share one Details, so these setters go through mutableDetails, which first gives the event a
 * copy of its own; the dates and the all-day flag live in the event itself.
 */
#include "zrkeel/platform/eventkit/EKEvent.h"

#include "zrkeel/platform/eventkit/EKEventStore.h"

// Null details become an empty Details, because the accessors dereference details_ unchecked.
EKEvent::EKEvent(std::shared_ptr<const Details> details, std::optional<NSDate> start, std::optional<NSDate> end,
                 bool allDay)
    : details_(details ? std::move(details) : std::make_shared<const Details>()),
      start_(start),
      end_(end),
      allDay_(allDay) {}

std::shared_ptr<EKEvent> EKEvent::eventWithEventStore(const std::shared_ptr<EKEventStore>& store) {
  auto event = std::make_shared<EKEvent>(nullptr, std::nullopt, std::nullopt, false);
  event->store_ = store;
  return event;
}

// Use the reference at once: the next setter replaces details_ again, so setting title and then
// location makes two copies.
EKEvent::Details& EKEvent::mutableDetails() {
  // Details may be shared with other occurrences of the series: copy before changing.
  auto copy = std::make_shared<Details>(*details_);
  Details& d = *copy;
  details_ = std::move(copy);
  return d;
}

void EKEvent::setTitle(std::optional<std::string> title) { mutableDetails().title = std::move(title); }
void EKEvent::setLocation(std::optional<std::string> location) { mutableDetails().location = std::move(location); }
void EKEvent::setNotes(std::optional<std::string> notes) { mutableDetails().notes = std::move(notes); }
void EKEvent::setCalendar(std::shared_ptr<EKCalendar> calendar) { mutableDetails().calendar = std::move(calendar); }
void EKEvent::setTimeZone(std::shared_ptr<NSTimeZone> timeZone) {
  mutableDetails().timeZone = std::move(timeZone);
}
void EKEvent::setEventIdentifier(std::string identifier) { mutableDetails().identifier = std::move(identifier); }
