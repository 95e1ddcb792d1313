/*
 * Turns the times typed on the command line into instants, and back into text for the report. A
 * text is first scanned by shape alone into a TimeText, then its date is checked, and only then
 * does a zone or an offset give it an instant. Times with an offset go through exactInstant and
 * the rest through wallClockInstant, which may add a note when clocks skip or repeat a time.
 * All-day events bypass both and use local midnights, with an end that lies one day after the last
 * day.
 */
#include "CalendarTimes.h"

#include <chrono>
#include <cstdio>
#include <tuple>

#include "Command.h"

namespace zrkeel::cli {
namespace {

constexpr const char* kForms =
    "expected a day (2027-03-08), a time (2027-03-08T09:00, 2027-03-08T09:00:00-05:00) or a time in a zone "
    "(2027-03-08T09:00[America/New_York])";

// One time as given, before a zone gives it an instant.
struct TimeText {
  // readSearchBound stores its own option name here too, "--from" or "--to". It is used only in
  // messages.
  std::string option;  // "--start" or "--end"
  std::string text;
  NSDateComponents wall;
  bool hasTime = false;
  std::optional<NSInteger> offset;  // seconds east of UTC, when one is given
  bool utc = false;                 // the offset was written Z
  std::optional<std::string> zone;  // the [Zone/Name] at the end
};

// Reads `count` digits at `at`, moving past them; false when they are not there.
bool digits(const std::string& s, std::size_t& at, std::size_t count, NSInteger* value) {
  if (at + count > s.size()) return false;
  NSInteger v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char c = s[at + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  at += count;
  *value = v;
  return true;
}

// Steps over the character only if it is there. Some callers ignore the result, which makes the
// character optional.
bool literal(const std::string& s, std::size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

// The form of the time, or absent when it has none of the forms.
std::optional<TimeText> scanTime(const std::string& text) {
  TimeText t;
  t.text = text;
  std::size_t at = 0;
  NSDateComponents& w = t.wall;
  if (!digits(text, at, 4, &w.year) || !literal(text, at, '-') || !digits(text, at, 2, &w.month) ||
      !literal(text, at, '-') || !digits(text, at, 2, &w.day)) {
    return std::nullopt;
  }
  if (literal(text, at, 'T')) {
    t.hasTime = true;
    if (!digits(text, at, 2, &w.hour) || !literal(text, at, ':') || !digits(text, at, 2, &w.minute)) {
      return std::nullopt;
    }
    // Seconds may be left out, but a colon after the minutes commits the text to two more digits.
    if (literal(text, at, ':') && !digits(text, at, 2, &w.second)) return std::nullopt;
    if (literal(text, at, 'Z')) {
      t.offset = 0;
      t.utc = true;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      NSInteger sign = text[at++] == '-' ? -1 : 1, hours = 0, minutes = 0;
      if (!digits(text, at, 2, &hours) || hours > 23) return std::nullopt;
      // The minutes of an offset and the colon before them are optional, so +05, +0530 and +05:30
      // are all read. A "[" straight after the hours starts the zone instead.
      if (at < text.size() && text[at] != '[') {
        literal(text, at, ':');
        if (!digits(text, at, 2, &minutes) || minutes > 59) return std::nullopt;
      }
      // The sign applies to hours and minutes together: -05:30 gives -(5 * 3600 + 30 * 60) =
      // -19800.
      t.offset = sign * (hours * 3600 + minutes * 60);
    }
  }
  if (literal(text, at, '[')) {
    literal(text, at, '!');  // RFC 9557's mark of a zone that must be honoured: it always is
    std::size_t close = text.find(']', at);
    // The name must not be empty, and its bracket must be the last character of the text.
    if (close == std::string::npos || close == at || close + 1 != text.size()) return std::nullopt;
    t.zone = text.substr(at, close - at);
    at = close + 1;
  }
  // Leftover characters make the whole text invalid. This also refuses 2027-03-08Z, since an
  // offset or Z is looked for only after a "T".
  if (at != text.size()) return std::nullopt;
  return t;
}

TimeText readTime(const std::string& option, const std::string& text) {
  auto t = scanTime(text);
  if (!t) throw UsageError("bad date '" + text + "' for " + option + ": " + kForms);
  t->option = option;
  // The scan checks only digits and separators, so 2027-02-30 gets this far and is turned down
  // here with a message of its own.
  if (!t->wall.isValidDate()) {
    throw UsageError("bad date '" + text + "' for " + option + ": there is no such " +
                     (t->hasTime ? "day or time" : "day"));
  }
  return *t;
}

std::string twoDigits(NSInteger n) {
  char s[8];
  std::snprintf(s, sizeof s, "%02lld", static_cast<long long>(n));
  return s;
}

std::string offsetText(NSInteger seconds) {
  // The sign is split off first so that both parts are formatted from a positive number: -12600
  // gives 3 hours and 1800 / 60 = 30 minutes, hence "-03:30".
  NSInteger magnitude = seconds < 0 ? -seconds : seconds;
  return std::string(seconds < 0 ? "-" : "+") + twoDigits(magnitude / 3600) + ":" + twoDigits(magnitude % 3600 / 60);
}

std::string dayText(const NSDateComponents& c) {
  char s[16];
  std::snprintf(s, sizeof s, "%04lld-%02lld-%02lld", static_cast<long long>(c.year), static_cast<long long>(c.month),
                static_cast<long long>(c.day));
  return s;
}

// The date as the zone's clocks show it, with the offset then: 2027-03-14T03:30:00-04:00.
std::string timeIn(NSDate date, const NSTimeZone& zone) {
  NSDateComponents c = zone.componentsFromDate(date);
  return dayText(c) + "T" + twoDigits(c.hour) + ":" + twoDigits(c.minute) + ":" + twoDigits(c.second) +
         offsetText(zone.secondsFromGMTForDate(date));
}

std::string lengthText(NSInteger seconds) {
  // One hour gives just "hour", because the text follows "falls in the". Otherwise 7200 gives "2
  // hours" and 1800 gives "30 minutes".
  if (seconds % 3600 == 0) return seconds == 3600 ? "hour" : std::to_string(seconds / 3600) + " hours";
  return std::to_string(seconds / 60) + " minutes";
}

// The instant given by the offset, which must be one the zone has then.
NSDate exactInstant(const TimeText& t, const std::shared_ptr<NSTimeZone>& zone) {
  // The wall time is first read as if it were UTC and the offset is then taken away: 09:00-05:00
  // becomes 09:00Z plus five hours, 14:00Z.
  std::string utc = dayText(t.wall) + "T" + twoDigits(t.wall.hour) + ":" + twoDigits(t.wall.minute) + ":" +
                    twoDigits(t.wall.second) + "Z";
  NSDate instant = NSDateFromISO8601String(utc).value_or(NSDate{}) - std::chrono::seconds(*t.offset);
  // A time written with Z skips this check: it states an instant in UTC and makes no claim about
  // the zone's clocks, so 14:00Z goes with New York although its offset is never zero.
  if (zone && !t.utc && zone->secondsFromGMTForDate(instant) != *t.offset) {
    throw UsageError(t.option + " " + t.text + " is no time of " + zone->name() + ", whose clocks are at " +
                     offsetText(zone->secondsFromGMTForDate(instant)) + " then, not " + offsetText(*t.offset));
  }
  return instant;
}

// The instant a wall-clock time names in the zone (the local one when absent), with a
// note when the clocks skip or repeat it.
NSDate wallClockInstant(const TimeText& t, const std::shared_ptr<NSTimeZone>& zone, std::vector<std::string>* notes) {
  std::shared_ptr<NSTimeZone> clocks = zone ? zone : NSTimeZone::localTimeZone();
  NSWallClockReading reading = NSWallClockExact;
  NSInteger change = 0;
  // The call also reports whether the clocks skip or repeat this time, and by how many seconds
  // they change.
  NSDate instant = clocks->dateFromComponents(t.wall, &reading, &change);
  std::string where = zone ? zone->name() : "the local zone (" + clocks->name() + ")";
  std::string read = timeIn(instant, *clocks) + " (" + clocks->abbreviationForDate(instant) + ")";
  if (reading == NSWallClockSkipped) {
    notes->push_back(t.option + " " + t.text + " falls in the " + lengthText(change) + " that " + where +
                     " skips as its clocks go forward: taken as " + read + ", moved forward by the gap as RFC 5545 "
                     "reads such times");
  } else if (reading == NSWallClockRepeated) {
    // The second occurrence comes later by the amount the clocks go back. In New York
    // 2027-11-07T01:30 is first 01:30-04:00 and, 3600 seconds later, 01:30-05:00.
    NSDate second = instant + std::chrono::seconds(change);
    // Builds a text the user can paste back to pick the second occurrence: the offset goes before
    // the bracketed zone. Without a "[" the find gives npos and the whole text is kept.
    std::string secondForm = t.text.substr(0, t.text.find('[')) + offsetText(clocks->secondsFromGMTForDate(second)) +
                             (t.zone ? "[" + *t.zone + "]" : "");
    notes->push_back(t.option + " " + t.text + " happens twice in " + where + " as its clocks go back: taken as the "
                     "first, " + read + ", as RFC 5545 reads such times (" + secondForm + " is the second)");
  }
  return instant;
}

std::shared_ptr<NSTimeZone> namedZone(const std::string& name) {
  auto zone = NSTimeZone::timeZoneWithName(name);
  if (!zone) {
    throw UsageError("unknown time zone '" + name +
                     "': give a name of the zone database, for example America/New_York or Europe/Berlin");
  }
  return zone;
}

// Tuples compare year, then month, then day, so days can be ordered without regard to the time
// fields.
std::tuple<NSInteger, NSInteger, NSInteger> dayOf(const NSDateComponents& c) { return {c.year, c.month, c.day}; }

NSDateComponents nextDay(NSDateComponents c) {
  c.hour = c.minute = c.second = 0;
  ++c.day;
  // Raising the day and testing the result leaves month lengths and leap years to isValidDate.
  // From 2027-12-31, day 32 is invalid, so the day becomes 1, month 13 wraps to 1 and the year
  // becomes 2028.
  if (!c.isValidDate()) {
    c.day = 1;
    if (++c.month > 12) {
      c.month = 1;
      ++c.year;
    }
  }
  return c;
}

}  // namespace

EventTimes readEventTimes(const std::string& start, const std::optional<std::string>& end,
                          const std::optional<std::string>& zone) {
  TimeText first = readTime("--start", start);
  std::optional<TimeText> last;
  if (end) last = readTime("--end", *end);
  // An event has one zone, whichever way it is named.
  std::optional<std::string> zoneName = zone;
  std::string namedBy = "--zone";
  // Starts from --zone and lets a bracketed zone in either time agree with it or supply it;
  // namedBy remembers who spoke last, for the message. Names are compared as text, so two names of
  // one zone count as different.
  for (const TimeText* t : {&first, last ? &*last : nullptr}) {
    if (!t || !t->zone) continue;
    if (zoneName && *zoneName != *t->zone) {
      throw UsageError(t->option + " names the zone " + *t->zone + " but " + namedBy + " names " + *zoneName +
                       ": an event has one zone");
    }
    zoneName = t->zone;
    namedBy = t->option;
  }
  if (last && last->hasTime != first.hasTime) {
    throw UsageError("--start and --end must both be days (an all-day event) or both be times");
  }

  EventTimes times;
  if (!first.hasTime) {
    if (zoneName) {
      throw UsageError("a zone does not apply to an all-day event (--start and --end are days): its days are "
                       "the same days in every zone");
    }
    // Without --end the event covers its first day alone.
    const NSDateComponents& lastDay = last ? last->wall : first.wall;
    if (dayOf(lastDay) < dayOf(first.wall)) {
      throw UsageError("--end " + last->text + " is before --start " + first.text + " (--end is the last day)");
    }
    auto local = NSTimeZone::localTimeZone();
    times.allDay = true;
    times.start = local->dateFromComponents(first.wall);
    // The stored end is the midnight after the last day: 2027-03-08 alone runs from the start of 8
    // March to the start of 9 March.
    times.end = local->dateFromComponents(nextDay(lastDay));
    return times;
  }
  if (!last) throw UsageError("give --end too (a day alone for --start makes an all-day event of that day)");
  if (zoneName) times.zone = namedZone(*zoneName);
  // The zone must be resolved before this loop, as both readings depend on it. Start and end are
  // treated independently, so one may carry an offset and the other be a wall-clock time.
  for (auto [t, instant] : {std::pair{&first, &times.start}, std::pair{&*last, &times.end}}) {
    *instant = t->offset ? exactInstant(*t, times.zone) : wallClockInstant(*t, times.zone, &times.notes);
  }
  // Instants are compared, not the typed texts, so differing offsets are handled. An end equal to
  // the start is accepted.
  if (times.end < times.start) {
    throw UsageError("--end " + last->text + " is before --start " + first.text);
  }
  return times;
}

NSDate readSearchBound(const std::string& option, const std::string& text, std::vector<std::string>* notes) {
  TimeText t = readTime(option, text);
  // Unlike an all-day event, a day given as a search bound may name a zone, whose midnight is then
  // meant.
  std::shared_ptr<NSTimeZone> zone = t.zone ? namedZone(*t.zone) : nullptr;
  // A day alone is its first instant: the wall clock at midnight.
  return t.offset ? exactInstant(t, zone) : wallClockInstant(t, zone, notes);
}

std::string describeStart(const EventTimes& times) {
  if (times.allDay) return dayText(NSTimeZone::localTimeZone()->componentsFromDate(times.start));
  if (times.zone) return timeIn(times.start, *times.zone) + "[" + times.zone->name() + "]";
  return NSDateISO8601String(times.start);
}

std::string describeEnd(const EventTimes& times) {
  if (times.allDay) {
    // One second before the stored end falls on the last day itself: the start of 9 March goes
    // back to 8 March, the day the user typed.
    return dayText(NSTimeZone::localTimeZone()->componentsFromDate(times.end - std::chrono::seconds(1)));
  }
  if (times.zone) return timeIn(times.end, *times.zone) + "[" + times.zone->name() + "]";
  return NSDateISO8601String(times.end);
}

}  // namespace zrkeel::cli
