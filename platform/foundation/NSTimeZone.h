#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/foundation/NSDate.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/Export.h"

// A date and a time of day as a zone's clocks show them, years 0001 to 9999.
struct ZR_EXPORT NSDateComponents {
  NSInteger year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;

  // Whether the fields name a day of the calendar (no February 30) and a time of day
  // from 00:00:00 to 23:59:59.
  bool isValidDate() const noexcept;
};

// How the clocks of a zone show a wall-clock time.
enum NSWallClockReading : NSInteger {
  NSWallClockExact = 0,     // once
  NSWallClockSkipped = 1,   // never: it falls in a gap where the clocks jump forward
  NSWallClockRepeated = 2,  // twice: it falls in an overlap where the clocks go back
};

// A time zone of the system's zone database (tzdata, under $TZDIR or
// /usr/share/zoneinfo), or the process's local zone. Immutable; thread-safe.
class ZR_EXPORT NSTimeZone : public NSObject {
 public:
  struct Impl;
  NSTimeZone(std::string name, std::shared_ptr<const Impl> impl);
  NSTimeZone() = delete;
  ~NSTimeZone() override;

  // The zone of the database that has the name (America/New_York, UTC); absent for
  // anything else (an offset such as +01:00, a POSIX rule, a path, a name the database
  // lacks). The same object for the same name.
  static std::shared_ptr<NSTimeZone> timeZoneWithName(const std::string& name);
  // The zone the process's local times are in: $TZ, else the system's setting.
  static std::shared_ptr<NSTimeZone> localTimeZone();

  // The database name, or for the local zone what $TZ or the system names it by.
  const std::string& name() const noexcept { return name_; }
  // The offset east of UTC, and the abbreviation (EST, CEST), in force at the date.
  NSInteger secondsFromGMTForDate(NSDate date) const noexcept;
  std::string abbreviationForDate(NSDate date) const;

  // The instant the wall-clock time names in the zone, as RFC 5545 (3.3.5) reads a
  // calendar's times: a time the clocks skip is moved forward by the length of the gap
  // (it takes the offset from before it), a time they show twice is the first of its two
  // instants. *reading and *change (the seconds the clocks jump there) say which case it
  // was, when given. The fields must be valid (isValidDate).
  NSDate dateFromComponents(const NSDateComponents& components, NSWallClockReading* reading = nullptr,
                            NSInteger* change = nullptr) const noexcept;
  // The wall-clock time the zone's clocks show at the date (its whole seconds).
  NSDateComponents componentsFromDate(NSDate date) const noexcept;

 private:
  std::string name_;
  std::shared_ptr<const Impl> impl_;
};
