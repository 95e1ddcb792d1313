#pragma once

// The times of an event given to zrkeel calendar add, and of a period to search.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/foundation/NSDate.h"
#include "zrkeel/platform/foundation/NSTimeZone.h"

namespace zrkeel::cli {

struct EventTimes {
  NSDate start{}, end{};
  // Dates alone: the event takes the days from the start's to the end's, both included,
  // from local midnight to local midnight.
  bool allDay = false;
  // The zone the event keeps (--zone, or a time's [Zone/Name]); absent for all-day
  // events and for times given without a named zone, which are saved in UTC.
  std::shared_ptr<NSTimeZone> zone;
  // One line for each time that falls where the clocks skip or repeat, saying how it
  // was read.
  std::vector<std::string> notes;
};

// Reads --start, --end and --zone. A time is 2027-03-08 (a day), 2027-03-08T09:00 or
// 2027-03-08T09:00:30 (a wall-clock time of --zone, else of the local zone), with an
// offset (Z, -05:00, -0500) for an exact instant, and may end in a zone in brackets
// (2027-03-08T09:00[America/New_York], as RFC 9557 writes it). A wall-clock time the
// clocks skip is moved forward by the gap, one they show twice is the first instant (as
// RFC 5545 reads calendar times); each such time adds a note. UsageError for a bad
// form, a day or time that does not exist, an unknown zone, two different zones, an
// offset the zone does not have then, a date mixed with a time, and an end before the
// start. Without --end, a date alone is a one-day event.
EventTimes readEventTimes(const std::string& start, const std::optional<std::string>& end,
                          const std::optional<std::string>& zone);

// Reads one end of a search period (--from, --to) in the forms readEventTimes reads,
// each on its own: a day is the first instant of that day, local or in the zone in
// brackets (2027-03-08[America/New_York]); a time the clocks skip or show twice is read
// as for an event, with a note. UsageError for what readEventTimes refuses in one time.
NSDate readSearchBound(const std::string& option, const std::string& text, std::vector<std::string>* notes);

// "2027-03-08T09:00:00-05:00[America/New_York]" in the event's zone, else the local
// ISO 8601 form; "2027-03-08" for an all-day event's day (its last day for the end).
std::string describeStart(const EventTimes& times);
std::string describeEnd(const EventTimes& times);

}  // namespace zrkeel::cli
