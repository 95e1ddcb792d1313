#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <libical/ical.h>

#include "fuzz/CalendarSearchPeriod.h"
#include "fuzz/FuzzTemporaryFolder.h"
#include "calendar/MeetingId.h"
#include "platform/eventkit/detail/EventStoreImpl.h"
#include "platform/eventkit/detail/FolderWatch.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "zrkeel/platform/foundation/NSDate.h"

// A calendar folder of the fuzz target's own in memory, holding one file with the
// input; the configuration and data folders point there too, and the store reads that
// folder alone, so nothing reaches the user's home or session. The folder watches read
// the kernel's reports when an input ends (EmptiedAtInputEnd flushes them), rather than
// waking their thread for each write.
class FuzzCalendarFolder {
 public:
  FuzzCalendarFolder() : folder_(FuzzTemporaryFolder::Backing::memory) {
    zrkeel::platform::eventkit::readFolderReportsOnlyWhenAsked();
    setenv("ZRKEEL_CALENDAR_DIR", folder_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
    setenv("ZRKEEL_CALENDAR_SOURCES", "folder", 1);
  }

  // Replaces the calendar file with the bytes, as a new file: a store that read the
  // last one sees another file, whatever the clock's resolution. The calendar a save
  // makes when the input is none to save into goes too (at the input's end), or it
  // would grow by an event per input and every later input would read them all.
  void write(const std::uint8_t* data, std::size_t size) const {
    std::remove(file().c_str());
    writeFuzzFile(file(), std::string_view(reinterpret_cast<const char*>(data), size));
  }
  void clear() const {
    std::remove(file().c_str());
    std::remove((folder_.path() + "/Calendar.ics").c_str());
  }

  std::string file() const { return folder_.path() + "/Fuzz.ics"; }
  const std::string& path() const noexcept { return folder_.path(); }

 private:
  FuzzTemporaryFolder folder_;
};

// Empties the folder when an input ends, ends the watch's quiet period at once (the
// watching thread reacts to the input's writes; left to its timer it would allocate
// in one input what it frees in a later one), lets the long-lived store read the empty
// folder, makes the checking store (checkingStore()) forget what it read, and gives
// back libical's ring of temporary buffers (it frees one only when 2,500 later ones
// fill the ring): every input ends with the process as it began, so an input frees
// what it took, and libFuzzer checks for leaks (running the input again, then scanning
// the whole heap) only when one does not.
class EmptiedAtInputEnd {
 public:
  EmptiedAtInputEnd(const FuzzCalendarFolder& folder, std::shared_ptr<EKEventStore> store,
                    std::function<void()> empty = {})
      : folder_(folder), store_(std::move(store)), empty_(std::move(empty)) {}
  ~EmptiedAtInputEnd() {
    folder_.clear();
    if (empty_) empty_();
    zrkeel::platform::eventkit::flushFolderWatches();
    store_->calendarsForEntityType(EKEntityTypeEvent);
    if (checking_) checking_->impl().forgetWhatWasRead();
    icalmemory_free_ring();
  }
  EmptiedAtInputEnd(const EmptiedAtInputEnd&) = delete;
  EmptiedAtInputEnd& operator=(const EmptiedAtInputEnd&) = delete;

  // A store that reads the folder afresh, as a new one would: one long-lived store that
  // forgets all it read, each time, rather than a new store and its folder watch for
  // every input.
  std::shared_ptr<EKEventStore> checkingStore() {
    static const auto store = std::make_shared<EKEventStore>();
    checking_ = store;
    store->impl().forgetWhatWasRead();
    return store;
  }

 private:
  const FuzzCalendarFolder& folder_;
  std::shared_ptr<EKEventStore> store_;
  std::function<void()> empty_;
  std::shared_ptr<EKEventStore> checking_;
};

// What identifies an event found by a search: its title, start and end.
using FoundEvent = std::tuple<std::string, std::int64_t, std::int64_t>;

inline std::int64_t secondsOf(const std::optional<NSDate>& date) {
  return date ? static_cast<std::int64_t>(NSDateTimeIntervalSince1970(*date)) : INT64_MIN;
}

// Every event and occurrence of the period, with the meeting identifiers of its texts
// looked up as the calendar service does.
inline std::vector<FoundEvent> searchPeriod(const std::shared_ptr<EKEventStore>& store,
                                            const CalendarSearchPeriod& period) {
  std::vector<FoundEvent> found;
  for (const auto& event :
       store->eventsMatchingPredicate(store->predicateForEventsWithStartDate(period.from, period.to, {}))) {
    for (const auto* text : {&event->location(), &event->notes(), &event->title()}) {
      if (*text) extractMeetingId(**text);
    }
    found.emplace_back(event->title().value_or(""), secondsOf(event->startDate()), secondsOf(event->endDate()));
  }
  return found;
}
