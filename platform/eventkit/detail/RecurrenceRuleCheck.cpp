/*
 * Decides whether a recurrence rule's day-limiting parts can ever agree on one date, by trying
 * dates until one passes. The parts are first unpacked from libical's fixed arrays, and rules the
 * day test does not model are answered true before the search. The rest walk the calendar day by
 * day, each part that is present rejecting days it does not allow. The first surviving day ends
 * the search, so only an impossible rule pays for the full walk.
 */
#include "platform/eventkit/detail/RecurrenceRuleCheck.h"

#include <algorithm>
#include <vector>

#include "platform/eventkit/detail/CalendarTime.h"

namespace zrkeel::platform::eventkit {
namespace {

std::vector<int> partValues(const short* values, int size) {
  std::vector<int> out;
  // A full array has no end marker, so the size bound must be tested before the value is read.
  for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(values[i]);
  return out;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

// FREQ matters only for ordinal weekdays; INTERVAL, COUNT and UNTIL are not looked at, so true
// does not promise an occurrence.
bool recurrenceRuleCanMatch(const icalrecurrencetype& rule) {
  const auto months = partValues(rule.by_month, ICAL_BY_MONTH_SIZE);
  const auto monthDays = partValues(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
  const auto yearDays = partValues(rule.by_year_day, ICAL_BY_YEARDAY_SIZE);
  const auto days = partValues(rule.by_day, ICAL_BY_DAY_SIZE);
  if (!partValues(rule.by_week_no, ICAL_BY_WEEKNO_SIZE).empty()) return true;
  if (months.empty() && monthDays.empty() && yearDays.empty() && days.empty()) return true;
  // Ordinal weekdays (1MO, -1FR) count within the month, except in a yearly rule without
  // BYMONTH, where they count within the year: left to libical.
  bool ordinals = false;
  for (int d : days) ordinals = ordinals || icalrecurrencetype_day_position(static_cast<short>(d)) != 0;
  if (ordinals && (rule.freq == ICAL_YEARLY_RECURRENCE && months.empty())) return true;
  if (ordinals && rule.freq != ICAL_MONTHLY_RECURRENCE && rule.freq != ICAL_YEARLY_RECURRENCE) return true;
  for (int m : months) {
    if (m < 1 || m > 12) return true;  // a leap month of another calendar scale
  }

  for (int year = 2000; year < 2400; ++year) {
    const int yearLength = isLeap(year) ? 366 : 365;
    int dayOfYear = 0;
    for (int month = 1; month <= 12; ++month) {
      const int length = daysInMonth(year, month);
      const bool monthMatches = months.empty() || std::find(months.begin(), months.end(), month) != months.end();
      // Day 0 of Unix time was a Thursday, 4 when Sunday is 0, and 11 is 4 modulo 7. For 1 January
      // 2000, day 10957, the remainder 2 gives 13 % 7 = 6, a Saturday.
      const int firstWeekday = static_cast<int>(((unixFromCivil({year, month, 1, 0, 0, 0}) / 86400 % 7) + 11) % 7);
      for (int day = 1; day <= length; ++day, ++dayOfYear) {
        // Skipped days still advance dayOfYear, which BYYEARDAY needs in later months.
        if (!monthMatches) continue;
        // Negative values count from the month's end: day 31 of 31 is also -1.
        if (!monthDays.empty() && std::find(monthDays.begin(), monthDays.end(), day) == monthDays.end() &&
            std::find(monthDays.begin(), monthDays.end(), day - length - 1) == monthDays.end()) {
          continue;
        }
        // dayOfYear starts at 0, so 31 December of a common year is 364 + 1 = 365, or 364 - 365 =
        // -1.
        if (!yearDays.empty() && std::find(yearDays.begin(), yearDays.end(), dayOfYear + 1) == yearDays.end() &&
            std::find(yearDays.begin(), yearDays.end(), dayOfYear - yearLength) == yearDays.end()) {
          continue;
        }
        if (!days.empty()) {
          const int weekday = (firstWeekday + day - 1) % 7 + 1;  // 1 is Sunday, as libical counts
          // The 13th gives nth 2, so 1MO cannot fall on it; in a 31-day month the 25th is -1 and
          // the 24th -2.
          const int nth = (day - 1) / 7 + 1, nthFromEnd = -((length - day) / 7 + 1);
          bool any = false;
          for (int d : days) {
            auto code = static_cast<short>(d);
            if (static_cast<int>(icalrecurrencetype_day_day_of_week(code)) != weekday) continue;
            int position = icalrecurrencetype_day_position(code);
            any = any || position == 0 || position == nth || position == nthFromEnd;
          }
          if (!any) continue;
        }
        return true;
      }
    }
  }
  return false;
}

}  // namespace zrkeel::platform::eventkit
