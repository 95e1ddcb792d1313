#include "platform/eventkit/detail/CalendarTime.h"

#include <algorithm>
#include <ctime>

#include "platform/detail/WallClock.h"

namespace zrkeel::platform::eventkit {
namespace {

constexpr std::int64_t kDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int* year, int* month, int* day) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

}  // namespace

std::int64_t unixFromCivil(const CivilTime& t) noexcept {
  return daysFromCivil(t.year, static_cast<unsigned>(std::clamp(t.month, 1, 12)),
                       static_cast<unsigned>(std::clamp(t.day, 1, 31))) *
             kDay +
         std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second;
}

CivilTime civilFromUnix(std::int64_t unix) noexcept {
  std::int64_t days = unix >= 0 ? unix / kDay : -((-unix + kDay - 1) / kDay);
  std::int64_t rest = unix - days * kDay;
  CivilTime t;
  civilFromDays(days, &t.year, &t.month, &t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

int utcOffsetAt(const icaltimezone* zone, std::int64_t unix) noexcept {
  if (!zone) {
    std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return static_cast<int>(tm.tm_gmtoff);
  }
  icaltimetype utc = withCivil(icaltime_null_time(), civilFromUnix(unix));
  utc.zone = icaltimezone_get_utc_timezone();
  int daylight = 0;
  return icaltimezone_get_utc_offset_of_utc_time(const_cast<icaltimezone*>(zone), &utc, &daylight);
}

std::int64_t instantOfLocalTime(const CivilTime& local, const icaltimezone* zone) noexcept {
  return instantOfWallClock(unixFromCivil(local), [zone](std::int64_t unix) { return utcOffsetAt(zone, unix); }).unix;
}

CivilTime localTimeOfInstant(std::int64_t unix, const icaltimezone* zone) noexcept {
  return civilFromUnix(unix + utcOffsetAt(zone, unix));
}

CivilTime civilOf(const icaltimetype& t) {
  CivilTime c;
  c.year = t.year;
  c.month = t.month;
  c.day = t.day;
  if (!t.is_date) {
    c.hour = t.hour;
    c.minute = t.minute;
    c.second = t.second;
  }
  return c;
}

icaltimetype withCivil(icaltimetype like, const CivilTime& c) {
  like.year = c.year;
  like.month = c.month;
  like.day = c.day;
  if (!like.is_date) {
    like.hour = c.hour;
    like.minute = c.minute;
    like.second = c.second;
  }
  return like;
}

// The zone a wall-clock time is read in: its own, or the local zone (null) for dates
// and floating times.
const icaltimezone* wallClockZone(const icaltimetype& t) {
  if (t.is_date || !t.zone) return nullptr;
  return t.zone;
}

// A time as Unix seconds: dates at local midnight, floating times in the local zone,
// zoned times in their zone, all as RFC 5545 resolves gaps and overlaps.
std::int64_t toUnix(const icaltimetype& t) {
  if (!t.is_date && icaltime_is_utc(t)) return unixFromCivil(civilOf(t));
  return instantOfLocalTime(civilOf(t), wallClockZone(t));
}

// Whether the time lies in the years iCalendar can write.
bool inCalendarRange(const icaltimetype& t) { return t.year >= 1 && t.year <= 9999; }

// The end of a DATE event that lasts the days, as Unix seconds.
std::int64_t dateEnd(icaltimetype start, int days) {
  icaltime_adjust(&start, days, 0, 0, 0);
  return toUnix(start);
}

}  // namespace zrkeel::platform::eventkit
