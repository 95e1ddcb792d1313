#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "zrkeel/platform/foundation/NSDate.h"

// The period a calendar target searches, drawn from its input: from a day before the
// earliest DTSTART date the bytes hold (found by a plain scan, so even text the parser
// refuses gives one) to some time after the latest, its length and a shift for
// open-ended rules, which start near the period, taken from a hash of the bytes. A
// search near the events expands what 130 years would, less the repetitions of every
// rule across the decades after its first few.
struct CalendarSearchPeriod {
  NSDate from{};
  NSDate to{};

  // An hour inside the period, for the event a round trip saves.
  NSDate savedStart() const {
    return std::chrono::floor<std::chrono::seconds>(from + (to - from) / 2 - std::chrono::hours(1));
  }
  NSDate savedEnd() const { return savedStart() + std::chrono::hours(1); }
};

namespace calendar_fuzzing {

using Days = std::chrono::sys_days;

inline std::optional<int> digitsAt(const std::uint8_t* data, std::size_t size, std::size_t at, int count) {
  if (at + static_cast<std::size_t>(count) > size) return std::nullopt;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t c = data[at + static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The day a DTSTART at `at` names (DTSTART;PARAMS:YYYYMMDD...), kept to the years where a
// period of a few decades after it can still be saved into.
inline std::optional<Days> dayOfStartAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
  std::size_t colon = at;
  while (colon < size && data[colon] != ':' && data[colon] != '\n') ++colon;
  if (colon >= size || data[colon] != ':') return std::nullopt;
  auto year = digitsAt(data, size, colon + 1, 4);
  auto month = digitsAt(data, size, colon + 5, 2);
  auto day = digitsAt(data, size, colon + 7, 2);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  const int kept = std::clamp(*year, 2, 9940);
  return Days(std::chrono::year(kept) / std::chrono::month(static_cast<unsigned>(*month)) /
              std::chrono::day(static_cast<unsigned>(std::min(*day, 28))));
}

}  // namespace calendar_fuzzing

inline CalendarSearchPeriod calendarSearchPeriodNear(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono;
  using calendar_fuzzing::Days;
  static constexpr char kStart[] = "DTSTART";
  constexpr std::size_t kStartLength = sizeof kStart - 1;
  std::optional<Days> earliest, latest;
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ data[i]) * 1099511628211u;
    if (size - i >= kStartLength && std::memcmp(data + i, kStart, kStartLength) == 0) {
      if (auto day = calendar_fuzzing::dayOfStartAt(data, size, i + kStartLength)) {
        earliest = earliest ? std::min(*earliest, *day) : *day;
        latest = latest ? std::max(*latest, *day) : *day;
      }
    }
  }
  // Without a start, the day of the saved event of the targets before.
  if (!earliest) earliest = latest = Days(year(2001) / February / 3);
  static constexpr days kLengths[] = {days(1), days(8), days(40), days(366), days(4 * 366)};
  const days length = kLengths[hash % std::size(kLengths)];
  const days shift = (hash >> 8) % 4 == 3 ? days(25 * 365) : days(0);
  const days spread = std::min<days>(*latest - *earliest, days(10 * 366));
  CalendarSearchPeriod period;
  period.from = time_point_cast<NSDate::duration>(*earliest - days(1) + shift);
  period.to = time_point_cast<NSDate::duration>(*earliest + spread + length + shift);
  return period;
}
