#pragma once

// The iCalendar files under a store: reading them into an index that searches expand,
// and adding an event to one. Private to the platform layer (uses libical).

#include <libical/ical.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/eventkit/EKEvent.h"
#include "platform/detail/OwnedHandles.h"
#include "platform/detail/ThreadSafety.h"
#include "platform/eventkit/detail/FileDigest.h"

namespace zrkeel::platform::eventkit {

// libical keeps process-wide state (built-in zones, zone caches that conversions fill
// in); every use of it in the platform layer holds this lock.
Mutex& libicalMutex();

// Guards CalendarFile::periodMemo; held only to take or replace one.
Mutex& expansionMemoMutex();

// What identifies a version of a file on disk.
struct FileSignature {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedNanoseconds = 0;
  friend bool operator==(const FileSignature&, const FileSignature&) = default;
};
// Of the file stat described, and of the regular file at the path (absent otherwise).
FileSignature signatureFrom(const struct stat& st);
std::optional<FileSignature> signatureOf(const std::string& path);

// Time zones that a file defines with VTIMEZONE, owned.
class ZoneTable {
 public:
  void add(icalcomponent* vtimezone);
  // The file's zone of that TZID, else a built-in one, else null.
  icaltimezone* resolve(const char* tzid) const;

 private:
  std::map<std::string, IcalZonePtr> zones_;
};

// One VEVENT of a file: a single event, a recurring series (its master) or the override
// of one occurrence (RECURRENCE-ID).
struct StoredEvent {
  std::shared_ptr<const EKEvent::Details> details;
  std::int64_t start = 0, end = 0;  // Unix seconds
  bool allDay = false;
  std::size_t position = 0;  // in the file

  // What a recurring series has besides; absent for a single event or an override,
  // most of a calendar, which so keep no more than the lines above.
  struct Series {
    icaltimetype dtstart{};            // with its zone
    std::int64_t durationSeconds = 0;  // timed series
    int durationDays = 0;              // all-day series
    // The rules as text, parsed when a search expands them: libical's parsed form takes
    // about 3 KB. A rule whose text does not read back the same is kept parsed.
    struct Rule {
      std::string text;
      std::shared_ptr<const icalrecurrencetype> parsed;
    };
    std::vector<Rule> rules;
    std::vector<std::pair<std::int64_t, std::int64_t>> extraDates;  // RDATE starts and ends
    std::vector<std::int64_t> excluded;                             // EXDATE and overridden starts, sorted
    // Overrides with RANGE=THISANDFUTURE: the occurrences after `from` take the override's
    // texts and length, moved by as much as the override moved its own start. By from.
    struct FutureChange {
      std::int64_t from = 0, shift = 0, length = 0;
      std::shared_ptr<const EKEvent::Details> details;
    };
    std::vector<FutureChange> futureChanges;
    // Per rule, the start of its last occurrence once an expansion has run it to its end
    // (rules with COUNT or UNTIL); later searches past it skip the rule. Guarded by
    // libicalMutex (several searches may expand the event at once).
    mutable std::vector<std::optional<std::int64_t>> ruleEnds ZR_GUARDED_BY(libicalMutex());
  };
  std::unique_ptr<Series> series;
};

// A parsed calendar file.
struct CalendarFile {
  std::string path;
  std::shared_ptr<EKCalendar> calendar;
  std::vector<StoredEvent> events;
  std::unique_ptr<ZoneTable> zones;  // what the events' times point into
  // false for files holding several calendars and for those libical read only in part
  bool writable = true;
  ContentDigest digest;  // of the bytes parsed
  // The occurrences that the last search found in the file, for the period and local
  // zone it was made for, in start order: a search of the same period replays them
  // instead of stepping each series' rules again, or even looking at each event, and
  // merges them with the other files' instead of sorting. It goes with the file, so a
  // file or item read again starts without one.
  struct PeriodMemo;
  mutable std::shared_ptr<const PeriodMemo> periodMemo ZR_GUARDED_BY(expansionMemoMutex());
};

// Calendar files larger than this are not read (100,000 events take about 20 MB), nor
// are vdir items (one event with its overrides) larger than the second.
inline constexpr std::uint64_t kLargestCalendarFile = std::uint64_t{512} << 20;
inline constexpr std::uint64_t kLargestItemFile = std::uint64_t{64} << 20;

// Why a file or item the store left out whole was: larger than its limit, unreadable
// (the system's reason), or not a calendar.
std::string whyFileWasLeftOut(const std::string& path, const FileSignature& signature, std::uint64_t limit);

// Reads and parses a file; absent when it cannot be read or parsed as a calendar.
// Takes libicalMutex itself. Its calendar takes new events when the file can be
// written around one and its folder takes new files (folderWritable).
std::shared_ptr<CalendarFile> readCalendarFile(const std::string& path, bool folderWritable = true);
// The same for a file's text already read. Its events belong to the owner given (an
// item file's vdir calendar), else to a calendar of the file's own.
std::shared_ptr<CalendarFile> parseCalendarText(const std::string& path, const std::string& data,
                                                const std::shared_ptr<EKCalendar>& owner = nullptr,
                                                bool folderWritable = true);

// Participants already read, by name and address: the events read with one list share
// them (a participant is immutable), as the events of one file do.
using ParticipantList =
    std::map<std::pair<std::optional<std::string>, std::optional<std::string>>, std::shared_ptr<EKParticipant>>;

// The events of VEVENTs that another program's library parsed (an Evolution Data
// Server calendar's objects, one UID's series and its detached instances), read as a
// file's events are: overrides tied to their series, TZIDs resolved in the zones given,
// else in libical's built-in ones, organizers taken from and added to the list. The
// events belong to the owner; the components stay the caller's.
std::shared_ptr<CalendarFile> calendarFromComponents(const std::vector<icalcomponent*>& events,
                                                     std::unique_ptr<ZoneTable> zones,
                                                     const std::shared_ptr<EKCalendar>& owner,
                                                     ParticipantList& participants) ZR_REQUIRES(libicalMutex());

// Calls emit(start, end, details) for each occurrence of the event overlapping [from,
// to), with the texts that occurrence has: the event's own details or those of one of
// its overrides, which live as long as the event. Takes libicalMutex itself, only for
// moments at a time.
using OccurrenceSink = std::function<void(std::int64_t, std::int64_t, const std::shared_ptr<const EKEvent::Details>&)>;
void expandEvent(const StoredEvent& event, std::int64_t from, std::int64_t to, const OccurrenceSink& emit);

// An occurrence of a file's event, with what a search orders it by and makes its event
// from: nothing in it needs the stored event again, which in a large store lies far
// from the last one in memory.
struct FileOccurrence {
  std::int64_t start = 0, end = 0;
  // The details it shows (its event's own or an override's), owned by the file, and the
  // details themselves.
  const std::shared_ptr<const EKEvent::Details>* details = nullptr;
  const EKEvent::Details* texts = nullptr;
  std::size_t position = 0;  // of its event in the file
  std::uint32_t calendar = 0;  // the number the search gave the file
  bool allDay = false;
};

// What a search found so far: runs in start order (each one file's memo, kept alive
// here with what its occurrences point to) and occurrences in no particular order.
struct FoundOccurrences {
  struct Run {
    const FileOccurrence* begin = nullptr;
    const FileOccurrence* end = nullptr;
    std::uint32_t calendar = 0;  // the memo's occurrences are numbered 0
  };
  std::vector<std::shared_ptr<const CalendarFile::PeriodMemo>> memos;
  std::vector<Run> runs;
  std::vector<FileOccurrence> loose;
};

// Adds the occurrences of the file's events overlapping [from, to), each numbered with
// calendar. The file's series are expanded as expandEvent does, or the file's memo of
// the same period replayed.
void appendOccurrences(const CalendarFile& file, std::uint32_t calendar, std::int64_t from, std::int64_t to,
                       FoundOccurrences& found);

// Every occurrence found, by start, then calendar number, then position in its file.
std::vector<FileOccurrence> inSearchOrder(FoundOccurrences& found);

// A calendar's title from its file name: the name without .ics.
std::string titleFromFileName(const std::string& path);

}  // namespace zrkeel::platform::eventkit
