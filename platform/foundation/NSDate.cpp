/*
 * Converts dates to and from seconds since 1970 and ISO 8601 text. GLib does the calendar and zone
 * work; the code around it completes short texts before parsing and pads the year after
 * formatting.
 */
#include "zrkeel/platform/foundation/NSDate.h"

#include <glib.h>

#include <cmath>
#include <cstdio>

#include "platform/detail/OwnedHandles.h"

namespace {

using zrkeel::platform::GCharPtr;
using zrkeel::platform::GDateTimePtr;
using zrkeel::platform::GTimeZonePtr;

bool isDateOnly(const std::string& text) {
  // YYYY-MM-DD, nothing else.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // Only the shape is checked here; a month of 13 passes and is left for GLib to refuse.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (!g_ascii_isdigit(text[i])) return false;
  }
  return true;
}

}  // namespace

NSTimeInterval NSDateTimeIntervalSince1970(NSDate date) noexcept {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(date.time_since_epoch());
  return static_cast<double>(micros.count()) / 1e6;
}

NSDate NSDateWithTimeIntervalSince1970(NSTimeInterval seconds) noexcept {
  // Clamp to what the clock can hold, and treat NaN as the epoch.
  constexpr double kLimit = 9.0e12;  // about 285,000 years
  // This must come before the clamp: fmin and fmax ignore a NaN, which would otherwise become the
  // upper limit.
  if (std::isnan(seconds)) seconds = 0;
  seconds = std::fmax(-kLimit, std::fmin(kLimit, seconds));
  // At the limit the product is 9.0e18, just below the 64-bit maximum of about 9.22e18, so the
  // conversion cannot overflow.
  auto micros = static_cast<std::int64_t>(std::llround(seconds * 1e6));
  return NSDate{std::chrono::duration_cast<NSDate::duration>(std::chrono::microseconds(micros))};
}

std::optional<NSDate> NSDateFromISO8601String(const std::string& text) {
  std::string full = isDateOnly(text) ? text + "T00:00:00" : text;
  // GLib wants seconds; accept hh:mm by adding them.
  auto t = full.find('T');
  // This length guarantees that the indexes up to t + 5 read below exist.
  if (t != std::string::npos && full.size() >= t + 6) {
    std::size_t end = t + 6;  // after hh:mm
    bool hhmm = g_ascii_isdigit(full[t + 1]) && g_ascii_isdigit(full[t + 2]) && full[t + 3] == ':' &&
                g_ascii_isdigit(full[t + 4]) && g_ascii_isdigit(full[t + 5]);
    // In 2026-12-23T10:30+01:00, t is 10 and end is 16, where a plus sign stands, so the text
    // becomes 2026-12-23T10:30:00+01:00. A colon at end means the seconds are already there.
    if (hhmm && (end == full.size() || full[end] != ':')) full.insert(end, ":00");
  }
  // GLib uses this zone only when the text names none.
  GTimeZonePtr local(g_time_zone_new_local());
  GDateTimePtr parsed(g_date_time_new_from_iso8601(full.c_str(), local.get()));
  if (!parsed) return std::nullopt;
  // The microseconds count forward from the whole second, also before 1970: half a second before
  // the epoch is -1 s plus 500000, giving -500000.
  auto micros = static_cast<std::int64_t>(g_date_time_to_unix(parsed.get())) * 1000000 +
                g_date_time_get_microsecond(parsed.get());
  return NSDate{std::chrono::duration_cast<NSDate::duration>(std::chrono::microseconds(micros))};
}

std::string NSDateISO8601String(NSDate date, bool utc) {
  // Rounding down keeps dates before 1970 in their own second: -0.5 s becomes -1 (23:59:59), where
  // truncation would give 0.
  auto seconds = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
  GDateTimePtr d(utc ? g_date_time_new_from_unix_utc(seconds) : g_date_time_new_from_unix_local(seconds));
  // GLib covers the years 1 to 9999 only; a date outside them gives an empty text.
  if (!d) return {};
  // The year always has four digits, as ISO 8601 wants (GLib does not pad it).
  GCharPtr s(g_date_time_format(d.get(), utc ? "-%m-%dT%H:%M:%SZ" : "-%m-%dT%H:%M:%S%:z"));
  if (!s) return {};
  char year[8];
  std::snprintf(year, sizeof year, "%04d", g_date_time_get_year(d.get()));
  return std::string(year) + s.get();
}
