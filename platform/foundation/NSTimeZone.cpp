/*
 * Finds time zones through GLib and converts between instants and wall-clock times in them. A
 * lookup by name passes a check of the name's form, a process-wide table and a look at the
 * database file before GLib is asked for the zone. Conversions in both directions rest on
 * offsetAt, which works in whole Unix seconds. Wall-clock times are carried as if they were UTC
 * seconds, so that adding an offset to an instant gives the clock time.
 */
#include "zrkeel/platform/foundation/NSTimeZone.h"

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "platform/detail/OwnedHandles.h"
#include "platform/detail/ThreadSafety.h"
#include "platform/detail/WallClock.h"

using zrkeel::platform::GTimeZonePtr;

struct NSTimeZone::Impl {
  explicit Impl(GTimeZonePtr z) : zone(std::move(z)) {}

  GTimeZonePtr zone;
};

namespace {

constexpr std::size_t kLongestName = 255;

bool isNameCharacter(char c) {
  return g_ascii_isalnum(c) || c == '_' || c == '-' || c == '+' || c == '/' || c == '.';
}

// Whether the name is a relative path of plain parts, as the database's names are.
bool looksLikeDatabaseName(const std::string& name) {
  if (name.empty() || name.size() > kLongestName || name.front() == '/' || name.back() == '/') return false;
  for (char c : name) {
    if (!isNameCharacter(c)) return false;
  }
  // Takes the parts between slashes one by one: America/New_York gives 0 to 7 and 8 to 16, then
  // start is 17 and the loop ends. An empty part (a//b) is refused, and so is "..", which would
  // lead out of the database's folder.
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string_view part(name.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Whether the database holds a zone file (TZif) of that name. GLib itself would also
// take offsets and POSIX rules for identifiers, which name no zone a calendar can share.
bool databaseHasZone(const std::string& name) {
  const char* root = std::getenv("TZDIR");
  // An empty TZDIR counts as unset.
  std::string path = std::string(root && *root ? root : "/usr/share/zoneinfo") + "/" + name;
  // A folder such as America has a well-formed name too, but is no zone.
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return false;
  zrkeel::platform::FilePtr file(std::fopen(path.c_str(), "rbe"));
  if (!file) return false;
  char magic[4] = {};
  return std::fread(magic, 1, sizeof magic, file.get()) == sizeof magic && std::string_view(magic, 4) == "TZif";
}

std::int64_t unixOf(NSDate date) {
  // Rounds down, not towards zero: half a second before the epoch is second -1, not 0.
  return std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
}

std::int64_t offsetAt(GTimeZone* zone, std::int64_t unix) {
  int interval = g_time_zone_find_interval(zone, G_TIME_TYPE_UNIVERSAL, unix);
  // GLib gives -1 when it finds no interval for the time; the offset is then taken as 0.
  return interval < 0 ? 0 : g_time_zone_get_offset(zone, interval);
}

}  // namespace

bool NSDateComponents::isValidDate() const noexcept {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // Month and year are known to be in range here, as the casts and GLib's function need. February
  // has 29 days in 2024 and 28 in 2023.
  if (day > g_date_get_days_in_month(static_cast<GDateMonth>(month), static_cast<GDateYear>(year))) return false;
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

NSTimeZone::NSTimeZone(std::string name, std::shared_ptr<const Impl> impl)
    : name_(std::move(name)), impl_(std::move(impl)) {}

NSTimeZone::~NSTimeZone() = default;

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneWithName(const std::string& name) {
  // Zones are few and immutable: each is made once and kept for the process's life.
  // Names the database lacks (calendar files bring their own) are remembered too, up to
  // a bound, so that reading many files does not look for them again and again.
  struct KnownZones {
    zrkeel::platform::Mutex mutex;
    std::map<std::string, std::shared_ptr<NSTimeZone>> byName ZR_GUARDED_BY(mutex);
    std::size_t unknown ZR_GUARDED_BY(mutex) = 0;
  };
  // Never deleted, so that a lookup made while static objects are destroyed at exit still finds
  // the table.
  static auto* known = new KnownZones();
  constexpr std::size_t kRememberedUnknownNames = 1024;
  if (!looksLikeDatabaseName(name)) return nullptr;
  // Held through the file check and the making of the zone, so that two threads asking for the
  // same new name get one object.
  zrkeel::platform::MutexLock lock(known->mutex);
  // The entry found may be null: a name already known to be missing.
  if (auto it = known->byName.find(name); it != known->byName.end()) return it->second;
  GTimeZonePtr zone(databaseHasZone(name) ? g_time_zone_new_identifier(name.c_str()) : nullptr);
  if (!zone) {
    // Only missing names count towards the bound. Past it, they are looked up in the database each
    // time.
    if (known->unknown < kRememberedUnknownNames) {
      ++known->unknown;
      known->byName.emplace(name, nullptr);
    }
    return nullptr;
  }
  auto made = std::make_shared<NSTimeZone>(name, std::make_shared<const Impl>(std::move(zone)));
  known->byName.emplace(name, made);
  return made;
}

std::shared_ptr<NSTimeZone> NSTimeZone::localTimeZone() {
  GTimeZonePtr zone(g_time_zone_new_local());
  const char* identifier = g_time_zone_get_identifier(zone.get());
  // GLib may have no identifier for the local zone, and a string cannot be made from null.
  std::string name = identifier ? identifier : "local";
  return std::make_shared<NSTimeZone>(std::move(name), std::make_shared<const Impl>(std::move(zone)));
}

NSInteger NSTimeZone::secondsFromGMTForDate(NSDate date) const noexcept {
  return offsetAt(impl_->zone.get(), unixOf(date));
}

std::string NSTimeZone::abbreviationForDate(NSDate date) const {
  int interval = g_time_zone_find_interval(impl_->zone.get(), G_TIME_TYPE_UNIVERSAL, unixOf(date));
  const char* abbreviation = interval < 0 ? nullptr : g_time_zone_get_abbreviation(impl_->zone.get(), interval);
  return abbreviation ? abbreviation : "";
}

NSDate NSTimeZone::dateFromComponents(const NSDateComponents& c, NSWallClockReading* reading,
                                      NSInteger* change) const noexcept {
  // Set before the checks, so that the early returns leave both defined. The epoch returned there
  // looks like a real result, which is why callers check the fields first.
  if (reading) *reading = NSWallClockExact;
  if (change) *change = 0;
  if (!c.isValidDate()) return NSDate{};
  // Reads the fields as if they were UTC, which gives a plain count of seconds. Noon on 2024-07-01
  // is 1719835200; in a zone two hours east, the instant sought is 7200 less, 1719828000.
  zrkeel::platform::GDateTimePtr wall(g_date_time_new_utc(
      static_cast<gint>(c.year), static_cast<gint>(c.month), static_cast<gint>(c.day), static_cast<gint>(c.hour),
      static_cast<gint>(c.minute), static_cast<gdouble>(c.second)));
  if (!wall) return NSDate{};
  std::int64_t wallSeconds = g_date_time_to_unix(wall.get());
  wall.reset();
  GTimeZone* zone = impl_->zone.get();
  zrkeel::platform::WallClockInstant instant =
      zrkeel::platform::instantOfWallClock(wallSeconds, [zone](std::int64_t unix) { return offsetAt(zone, unix); });
  if (reading) {
    *reading = instant.fit == zrkeel::platform::WallClockFit::skipped    ? NSWallClockSkipped
               : instant.fit == zrkeel::platform::WallClockFit::repeated ? NSWallClockRepeated
                                                                          : NSWallClockExact;
  }
  if (change) *change = instant.change;
  return NSDate{std::chrono::seconds(instant.unix)};
}

NSDateComponents NSTimeZone::componentsFromDate(NSDate date) const noexcept {
  std::int64_t unix = unixOf(date);
  NSDateComponents c;
  // Shifts the instant by the offset and reads it as UTC. Instant 0 at offset -18000 shows
  // 19:00:00 on 1969-12-31. Outside GLib's range of years there is no result, and the default
  // fields are returned.
  zrkeel::platform::GDateTimePtr wall(g_date_time_new_from_unix_utc(unix + offsetAt(impl_->zone.get(), unix)));
  if (!wall) return c;
  int year = 0, month = 0, day = 0;
  g_date_time_get_ymd(wall.get(), &year, &month, &day);
  c.year = year;
  c.month = month;
  c.day = day;
  c.hour = g_date_time_get_hour(wall.get());
  c.minute = g_date_time_get_minute(wall.get());
  c.second = g_date_time_get_second(wall.get());
  return c;
}
