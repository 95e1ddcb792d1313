#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "zrkeel/platform/Export.h"

// An absolute point in time. The platform's dates are time points of the system clock
// in whole microseconds, which reach about 292,000 years either side of 1970 (the
// clock's own nanoseconds would wrap outside 1677 to 2262): they carry no zone; zones
// only matter when a date is read or written as text.
using NSDate = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
using NSTimeInterval = double;  // seconds

// Seconds since 1970-01-01T00:00:00Z, and back (whole microseconds).
ZR_EXPORT NSTimeInterval NSDateTimeIntervalSince1970(NSDate date) noexcept;
ZR_EXPORT NSDate NSDateWithTimeIntervalSince1970(NSTimeInterval seconds) noexcept;

// Reads an ISO 8601 date and time: 2026-12-23, 2026-12-23T10:30, 2026-12-23T10:30:15,
// each optionally with fractional seconds and a zone (Z, +01:00, -0500). A text without
// a zone is read in the local zone (TZ); a date alone is its local midnight. Absent for
// anything else, including dates that do not exist (2026-02-30).
ZR_EXPORT std::optional<NSDate> NSDateFromISO8601String(const std::string& text);

// The date as ISO 8601 with its offset, to the second: in the local zone
// (2026-12-23T11:30:00+01:00) or in UTC (2026-12-23T10:30:00Z).
ZR_EXPORT std::string NSDateISO8601String(NSDate date, bool utc = false);
