#pragma once

// What the calendar benchmarks search: generated events of the shapes meeting
// calendars hold, and a store whose access is granted without asking.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "zrkeel/platform/eventkit/EKAuthorization.h"

namespace calendar_bench {

class AuthorizedPolicy : public EKAuthorizationPolicy {
 public:
  EKAuthorizationStatus statusForEntityType(EKEntityType) override { return EKAuthorizationStatusAuthorized; }
  bool recordStatus(EKEntityType, EKAuthorizationStatus, std::shared_ptr<NSError>*) override { return true; }
};

inline void grantCalendarAccess() { EKAuthorizationPolicy::setCurrentPolicy(std::make_shared<AuthorizedPolicy>()); }

// The store reads the benchmark's folder alone, never the EDS of the session it runs in.
inline void readTheFolderAlone() { setenv("ZRKEEL_CALENDAR_SOURCES", "folder", 1); }

// The i-th event, under the UID given: a tenth of them weekly series (half of those
// with a COUNT), a quarter with a meeting identifier in the location, the rest with one
// in the notes; starts spread over 2025 and 2026 on the quarter hour, drawn from seed.
// Its title carries the mark.
inline std::string eventText(const std::string& uid, int i, std::uint32_t& seed, const std::string& mark = "") {
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const bool recurring = i % 10 == 0;
  const int day = static_cast<int>(next() % 730);
  const int minute = static_cast<int>(next() % 96) * 15;
  std::tm tm{};
  tm.tm_year = 125;
  tm.tm_mday = 1 + day;
  tm.tm_hour = minute / 60;
  tm.tm_min = minute % 60;
  timegm(&tm);  // normalises the day of the year into a date
  const bool withId = next() % 4 == 0;
  char buffer[512];
  std::snprintf(buffer, sizeof buffer,
                "BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20250101T000000Z\r\n"
                "DTSTART:%04d%02d%02dT%02d%02d00Z\r\nDURATION:PT45M\r\nSUMMARY:Meeting %d%s\r\n"
                "LOCATION:%s\r\nDESCRIPTION:Agenda for the meeting%s\r\n%s"
                "ORGANIZER;CN=Person %d:mailto:p%d@example.com\r\nEND:VEVENT\r\n",
                uid.c_str(), tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, i, mark.c_str(),
                withId ? "Room m12-345-678" : "Room 4", withId ? "" : " (dial m1-2-3)",
                recurring ? (i % 20 == 0 ? "RRULE:FREQ=WEEKLY;COUNT=40\r\n" : "RRULE:FREQ=WEEKLY\r\n") : "", i % 50,
                i % 50);
  return buffer;
}

}  // namespace calendar_bench
