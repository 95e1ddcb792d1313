#pragma once

// Calendar times as absolute instants and back, over the whole range iCalendar can
// write (years 0001 to 9999), by plain arithmetic rather than time_t conversions that
// wrap outside 1970 to 2038 or depend on how the C library resolves ambiguous times.
// Private to the platform layer (uses libical).

#include <libical/ical.h>

#include <cstdint>

namespace zrkeel::platform::eventkit {

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z as Unix seconds.
inline constexpr std::int64_t kEarliestCalendarSecond = -62135596800;
inline constexpr std::int64_t kLatestCalendarSecond = 253402300799;

struct CivilTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The civil time read as UTC, and back.
std::int64_t unixFromCivil(const CivilTime& t) noexcept;
CivilTime civilFromUnix(std::int64_t unix) noexcept;

// The zone's offset from UTC in seconds at the instant; a null zone is the process's
// local zone (TZ). Requires libicalMutex for a libical zone.
int utcOffsetAt(const icaltimezone* zone, std::int64_t unix) noexcept;

// The instant a wall-clock time names in the zone, as RFC 5545 (3.3.5) reads it: a time
// in a gap (spring forward) takes the offset from before the gap, a time in an overlap
// (fall back) the first of its two instants. Requires libicalMutex for a libical zone.
std::int64_t instantOfLocalTime(const CivilTime& local, const icaltimezone* zone) noexcept;
CivilTime localTimeOfInstant(std::int64_t unix, const icaltimezone* zone) noexcept;

// libical's times: the fields of the wall-clock time; `like` with the civil time's fields
// (its date alone when `like` is a date); the zone it is read in (its own,
// or null for the local zone: dates and floating times); the instant it names, as
// instantOfLocalTime resolves it; whether its year is one iCalendar can write; and the
// end of an all-day event of that many days from the date. Require libicalMutex where a
// libical zone is read.
CivilTime civilOf(const icaltimetype& t);
icaltimetype withCivil(icaltimetype like, const CivilTime& c);
const icaltimezone* wallClockZone(const icaltimetype& t);
std::int64_t toUnix(const icaltimetype& t);
bool inCalendarRange(const icaltimetype& t);
std::int64_t dateEnd(icaltimetype start, int days);

}  // namespace zrkeel::platform::eventkit
