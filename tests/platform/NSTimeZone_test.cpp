/*
 * Looks zones up by name and checks what they answer: offsets and abbreviations for given
 * instants, and conversions between wall-clock fields and instants. Expected values sit in tables
 * whose rows are run one by one, and the row's instant or zone is printed on failure. The
 * conversion test goes from fields to an instant and, where the reading is exact, back again.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "zrkeel/platform/foundation/NSTimeZone.h"

namespace {

// Text that does not parse fails the test but still yields a default date, so the remaining rows
// run.
NSDate utc(const char* iso) {
  auto date = NSDateFromISO8601String(iso);
  EXPECT_TRUE(date.has_value()) << iso;
  return date.value_or(NSDate{});
}

TEST(NSTimeZone, NamesOnlyZonesOfTheDatabase) {
  auto newYork = NSTimeZone::timeZoneWithName("America/New_York");
  ASSERT_TRUE(newYork);
  EXPECT_EQ(newYork->name(), "America/New_York");
  EXPECT_EQ(NSTimeZone::timeZoneWithName("America/New_York"), newYork);
  EXPECT_TRUE(NSTimeZone::timeZoneWithName("UTC"));
  // Several of these exist beside the zones on disk without being one: "America" is a directory
  // and "zone.tab" a table. "America/../UTC" would reach a real zone if the path were resolved.
  for (const char* name : {"", "+01:00", "EST5EDT,M3.2.0,M11.1.0", "/usr/share/zoneinfo/UTC", "../../etc/passwd",
                           "America/../UTC", "America/", "Mars/Olympus_Mons", "zone.tab", "America", "UTC\n"}) {
    EXPECT_FALSE(NSTimeZone::timeZoneWithName(name)) << name;
  }
}

TEST(NSTimeZone, GivesOffsetsAndAbbreviationsBeyondTheZoneFilesTable) {
  auto newYork = NSTimeZone::timeZoneWithName("America/New_York");
  ASSERT_TRUE(newYork);
  struct Case {
    const char* at;
    // Seconds east of GMT, so New York's five hours behind are -5 * 3600 = -18000.
    NSInteger offset;
    const char* abbreviation;
  } cases[] = {
      {"2027-01-15T12:00Z", -18000, "EST"},
      {"2027-07-15T12:00Z", -14400, "EDT"},
      {"2050-07-01T12:00Z", -14400, "EDT"},  // past 2037: the zone file's closing rule
      {"1950-07-01T12:00Z", -14400, "EDT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(newYork->secondsFromGMTForDate(utc(c.at)), c.offset) << c.at;
    EXPECT_EQ(newYork->abbreviationForDate(utc(c.at)), c.abbreviation) << c.at;
  }
}

// Wall-clock times read as RFC 5545 reads a calendar's: the expected instants are those
// of python3's zoneinfo with fold=0, which takes the offset from before a gap and the
// first instant of an overlap.
TEST(NSTimeZone, ReadsWallClockTimesAtDaylightSavingChangesAsTheStandardSays) {
  struct Case {
    const char* zone;
    NSDateComponents wall;
    const char* instant;
    NSWallClockReading reading;
    // Length in seconds of the gap or overlap: 1800 at Lord Howe, whose clocks move by half an
    // hour, and 0 for an exact reading.
    NSInteger change;
  } cases[] = {
      {"America/New_York", {2027, 3, 8, 9, 0, 0}, "2027-03-08T14:00:00Z", NSWallClockExact, 0},
      {"America/New_York", {2027, 3, 14, 2, 30, 0}, "2027-03-14T07:30:00Z", NSWallClockSkipped, 3600},
      {"America/New_York", {2027, 11, 7, 1, 30, 0}, "2027-11-07T05:30:00Z", NSWallClockRepeated, 3600},
      {"Europe/Berlin", {2027, 3, 28, 2, 30, 0}, "2027-03-28T01:30:00Z", NSWallClockSkipped, 3600},
      {"Europe/Berlin", {2027, 10, 31, 2, 30, 0}, "2027-10-31T00:30:00Z", NSWallClockRepeated, 3600},
      {"Australia/Lord_Howe", {2027, 10, 3, 2, 15, 0}, "2027-10-02T15:45:00Z", NSWallClockSkipped, 1800},
      {"Australia/Lord_Howe", {2027, 4, 4, 1, 45, 0}, "2027-04-03T14:45:00Z", NSWallClockRepeated, 1800},
      {"America/New_York", {2050, 1, 1, 12, 0, 0}, "2050-01-01T17:00:00Z", NSWallClockExact, 0},
  };
  for (const Case& c : cases) {
    auto zone = NSTimeZone::timeZoneWithName(c.zone);
    ASSERT_TRUE(zone) << c.zone;
    NSWallClockReading reading = NSWallClockExact;
    // No row expects -1, so a call that left the change unwritten would fail.
    NSInteger change = -1;
    NSDate date = zone->dateFromComponents(c.wall, &reading, &change);
    SCOPED_TRACE(std::string(c.zone) + " " + c.instant);
    EXPECT_EQ(NSDateISO8601String(date, true), c.instant);
    EXPECT_EQ(reading, c.reading);
    EXPECT_EQ(change, c.change);
    // A skipped time cannot come back as it went in: 02:30 in New York becomes 07:30Z, which is
    // already 03:30 by the new offset.
    if (c.reading == NSWallClockExact) {
      NSDateComponents back = zone->componentsFromDate(date);
      EXPECT_EQ(std::make_tuple(back.year, back.month, back.day, back.hour, back.minute),
                std::make_tuple(c.wall.year, c.wall.month, c.wall.day, c.wall.hour, c.wall.minute));
    }
  }
}

TEST(NSTimeZone, ChecksTheFieldsOfAWallClockTime) {
  EXPECT_TRUE((NSDateComponents{2028, 2, 29, 23, 59, 59}).isValidDate());
  // Each entry breaks one field, the others being in range; 2027 is no leap year, unlike 2028
  // above.
  for (const NSDateComponents& c : {NSDateComponents{2027, 2, 29, 0, 0, 0}, NSDateComponents{2027, 13, 1, 0, 0, 0},
                                    NSDateComponents{2027, 4, 31, 0, 0, 0}, NSDateComponents{2027, 1, 1, 24, 0, 0},
                                    NSDateComponents{0, 1, 1, 0, 0, 0}, NSDateComponents{10000, 1, 1, 0, 0, 0}}) {
    EXPECT_FALSE(c.isValidDate()) << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
  }
}

}  // namespace
