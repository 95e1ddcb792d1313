#pragma once

// Wall-clock times and the instants they name, whatever carries the zone (libical's
// zones for calendar files, GLib's for NSTimeZone), so that both read a time at a
// daylight-saving change alike: as RFC 5545 (3.3.5) says, a time the clocks skip (a
// spring-forward gap) takes the offset from before the gap, so it moves forward by the
// gap's length, and a time the clocks show twice (an autumn overlap) is the first of its
// two instants.

#include <algorithm>
#include <cstdint>

namespace zrkeel::platform {

enum class WallClockFit {
  exact,      // the clocks show the time once
  skipped,    // the clocks jump over it
  repeated,   // the clocks show it twice
};

struct WallClockInstant {
  std::int64_t unix = 0;  // seconds since 1970
  WallClockFit fit = WallClockFit::exact;
  std::int64_t change = 0;  // for a skipped or repeated time, the seconds the clocks jump
};

// The instant the wall-clock time names; `wall` is that time counted in seconds since
// 1970 as if it were UTC, and offsetOf(unix) gives the zone's offset east of UTC, in
// seconds, at an instant.
template <class OffsetOf>
WallClockInstant instantOfWallClock(std::int64_t wall, const OffsetOf& offsetOf) {
  constexpr std::int64_t kDay = 86400;
  // Zones change their offset at most once within a day or so: the offsets a day before
  // and a day after are the two candidates.
  const std::int64_t before = offsetOf(wall - kDay);
  const std::int64_t after = offsetOf(wall + kDay);
  if (before == after) return {wall - before};
  const std::int64_t early = wall - before, late = wall - after;
  const bool earlyHolds = offsetOf(early) == before;
  const bool lateHolds = offsetOf(late) == after;
  const std::int64_t change = before > after ? before - after : after - before;
  if (earlyHolds && lateHolds) return {std::min(early, late), WallClockFit::repeated, change};
  if (earlyHolds) return {early};
  if (lateHolds) return {late};
  return {early, WallClockFit::skipped, change};
}

}  // namespace zrkeel::platform
