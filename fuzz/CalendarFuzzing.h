#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/FuzzTemporaryFolder.h"
#include "calendar/MeetingId.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "zrkeel/platform/foundation/NSDate.h"

// A calendar folder of the fuzz target's own in memory, holding one file with the
// input; the configuration and data folders point there too, and the store reads that
// folder alone, so nothing reaches the user's home or session.
class FuzzCalendarFolder {
 public:
  FuzzCalendarFolder() : folder_(FuzzTemporaryFolder::Backing::memory) {
    setenv("ZRKEEL_CALENDAR_DIR", folder_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
    setenv("ZRKEEL_CALENDAR_SOURCES", "folder", 1);
  }

  // Replaces the calendar file with the bytes, as a new file: a store that read the
  // last one sees another file, whatever the clock's resolution. The calendar a save
  // makes when the input is none to save into goes too, or it would grow by an event
  // per input and every later input would read them all.
  void write(const std::uint8_t* data, std::size_t size) const {
    std::remove(file().c_str());
    std::remove((folder_.path() + "/Calendar.ics").c_str());
    std::ofstream out(file(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  std::string file() const { return folder_.path() + "/Fuzz.ics"; }
  const std::string& path() const noexcept { return folder_.path(); }

 private:
  FuzzTemporaryFolder folder_;
};

// What identifies an event found by a search: its title, start and end.
using FoundEvent = std::tuple<std::string, std::int64_t, std::int64_t>;

inline std::int64_t secondsOf(const std::optional<NSDate>& date) {
  return date ? static_cast<std::int64_t>(NSDateTimeIntervalSince1970(*date)) : INT64_MIN;
}

// Every event and occurrence of a wide period, with the meeting identifiers of its
// texts looked up as the calendar service does.
inline std::vector<FoundEvent> searchWidePeriod(const std::shared_ptr<EKEventStore>& store) {
  const NSDate from = *NSDateFromISO8601String("1970-01-01T00:00:00Z");
  const NSDate to = *NSDateFromISO8601String("2100-01-01T00:00:00Z");
  std::vector<FoundEvent> found;
  for (const auto& event : store->eventsMatchingPredicate(store->predicateForEventsWithStartDate(from, to, {}))) {
    for (const auto* text : {&event->location(), &event->notes(), &event->title()}) {
      if (*text) extractMeetingId(**text);
    }
    found.emplace_back(event->title().value_or(""), secondsOf(event->startDate()), secondsOf(event->endDate()));
  }
  return found;
}
