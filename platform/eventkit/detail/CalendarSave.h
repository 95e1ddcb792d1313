#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/eventkit/detail/CalendarFile.h"

// Saving new events into calendar files.
namespace zrkeel::platform::eventkit {

// What saving writes.
struct NewEvent {
  std::string identifier;
  std::optional<std::string> title, location, notes;
  std::int64_t start = 0, end = 0;
  bool allDay = false;
  // The zone database's name of the zone a timed event's times are written in; absent
  // writes them in UTC.
  std::optional<std::string> timeZone;
};

// A new VCALENDAR (VERSION, PRODID), titled with X-WR-CALNAME when a title is given,
// and the VEVENT that saving writes for the event. Require libicalMutex; the caller
// owns what they return.
//
// An all-day event's DTSTART is the local date of its start and its DTEND the first
// local midnight at or after its end, at least a day later. A timed event with a zone
// has the zone's wall-clock times with its name as TZID, read in `zone` (the
// calendar's own VTIMEZONE of that TZID) or, without one, in libical's built-in zone of
// that name; an instant that no wall-clock time of the zone names (the second pass
// through an autumn overlap, which RFC 5545 reads as the first) and every time of a
// zone libical does not know are written in UTC, so the instant is always kept.
icalcomponent* newCalendarComponent(const std::optional<std::string>& title) ZR_REQUIRES(libicalMutex());
icalcomponent* newEventComponent(const NewEvent& event, const icaltimezone* zone = nullptr)
    ZR_REQUIRES(libicalMutex());

// The VTIMEZONE under which a calendar defines the event's zone for its TZID: libical's
// built-in zone of that name from a year before the event on; null when the event
// needs none (all-day, UTC) or libical does not know the zone.
icalcomponent* newTimeZoneComponent(const NewEvent& event) ZR_REQUIRES(libicalMutex());

// Where saving into the calendar file writes: the file a symbolic link points to (which
// may be in another folder), else the path itself.
std::string calendarFileTarget(const std::string& path);

// Whether saving into the calendar file could write it: the folder its target is in takes
// new files (writable, and not on a read-only mount), as the temporary file needs.
bool calendarFileTakesNewEvents(const std::string& path);

// Whether a first save could make a calendar file in the folder: it takes new files, or
// it does not exist yet and the nearest folder above it that does takes new folders.
bool folderCouldTakeNewCalendar(const std::string& folder);

// Adds the event to the file (creating it, titled newCalendarTitle, when it does not
// exist) by writing a temporary file beside its target and renaming it over the old one.
// The caller holds the lock of the target's folder, the one every writer of that file
// takes. An error text when it fails; nothing then changed.
std::optional<std::string> addEventToCalendarFile(const std::string& path, const std::string& newCalendarTitle,
                                                  const NewEvent& event);

}  // namespace zrkeel::platform::eventkit
