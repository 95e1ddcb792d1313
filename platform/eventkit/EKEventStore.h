#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/eventkit/EKCalendar.h"
#include "zrkeel/platform/eventkit/EKEvent.h"
#include "zrkeel/platform/eventkit/EKTypes.h"
#include "zrkeel/platform/foundation/NSDate.h"
#include "zrkeel/platform/foundation/NSError.h"
#include "zrkeel/platform/foundation/NSNotification.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"

// Posted on the default notification center, with the store as its object, when the
// store's files changed on disk (another program edited, added or removed a calendar
// file, a vdir item or a vdir calendar), when another program added, changed or removed
// an event in EDS or added, removed, enabled, disabled or renamed an EDS calendar, and
// after each of the store's own saves. One change gives one notification;
// changes from other programs are reported about a fifth of a second after their
// files stop changing, on a thread of the platform's.
// A constant, never destroyed: services held until the process exits still use it from
// their destructors, and the watch thread may post while the process exits.
inline constexpr const char EKEventStoreChangedNotification[] = "EKEventStoreChangedNotification";

// Which events a search wants: those overlapping [startDate, endDate) in the calendars,
// or in all calendars when the list is absent.
class ZR_EXPORT EKEventPredicate : public NSObject {
 public:
  EKEventPredicate(NSDate start, NSDate end, std::optional<std::vector<std::shared_ptr<EKCalendar>>> calendars)
      : start_(start), end_(end), calendars_(std::move(calendars)) {}
  NSDate startDate() const noexcept { return start_; }
  NSDate endDate() const noexcept { return end_; }
  const std::optional<std::vector<std::shared_ptr<EKCalendar>>>& calendars() const noexcept { return calendars_; }

 private:
  NSDate start_;
  NSDate end_;
  std::optional<std::vector<std::shared_ptr<EKCalendar>>> calendars_;
};

// A calendar file or vdir item that the store leaves out whole, and why: larger than a
// calendar file (512 MiB) or an item (64 MiB) may be, unreadable, or not a calendar.
struct EKSkippedCalendarFile {
  std::string path;
  std::string reason;
  friend bool operator==(const EKSkippedCalendarFile&, const EKSkippedCalendarFile&) = default;
};

// The user's calendars, from two sources. The first is a folder of iCalendar (RFC 5545)
// files, each file directly in it one calendar, and of subfolders in the vdir layout
// (one file per item, as sync tools and khal keep them), each one calendar titled by its
// displayname file, else its name. The second is the desktop's own calendar store,
// Evolution Data Server (EDS), when the session bus has it: its enabled event sources
// (local calendars, and those of the accounts of the online-accounts panel), titled by
// their display names, read-only where EDS says so (birthdays, web calendars).
// ZRKEEL_CALENDAR_SOURCES (a list of "folder" and "eds", both by default) restricts the
// store to one of them. The folder's calendars come first, in name order, then EDS's by
// title.
//
// The folder is $ZRKEEL_CALENDAR_DIR when set, else $XDG_DATA_HOME/zrkeel/calendars
// (~/.local/share/zrkeel/calendars when XDG_DATA_HOME is unset), read when the store is
// made. The default calendar for new events is the one whose title the setting
// [Calendars] DefaultCalendar= in $XDG_CONFIG_HOME/zrkeel/calendar.conf names (of
// either source, among those that take new events), else EDS's own default calendar
// when EDS has one that takes events, else the folder's first by name that vdirsyncer
// keeps in step with a server (EKCalendar::source), else the folder's first by name
// that takes new events; an empty folder gets Calendar.ics on the first save, where a
// file can be made. A folder's calendar takes new events when an add could write it: a
// file that can be written around a new event in a folder that takes new files (where a
// symbolic link points; not on a read-only mount), a vdir folder that takes new files.
// A vdir calendar is searched from its items parsed once, each read again only
// when it changed (the store learns which from inotify, asked at each search); a new
// event there is a new item named after its UID, created whole (linked into place,
// never over another file), so that needs no lock.
//
// Files are parsed on first use and again only when they change, in time linear in
// their size (long lines included) and without holding up other threads. A file that
// cannot be parsed is left out (and never rewritten); the rest of the store still works.
// A file parsed only in part (lines libical had to drop) is searched but never written
// to; empty values (LOCATION:) are not damage. What is left out whole (too large,
// unreadable, not a calendar) skippedCalendarFiles tells. An event with a time that does not parse
// (DTSTART:2027031X) or lies outside the years 0001 to 9999 is left out, and its file is
// never written to. Titles, locations and notes are read exactly as written.
// Searches expand recurring events (RRULE, RDATE, EXDATE, RECURRENCE-ID overrides, also
// with RANGE=THISANDFUTURE) and honour time zones (TZID with or without VTIMEZONE, UTC,
// floating times in the local zone, all-day dates at local midnight); a wall-clock time
// in a daylight-saving gap takes the offset from before the gap, one in an overlap its
// first instant (RFC 5545, 3.3.5). Rules that can never match are left out when a file is
// read. A rule is followed for at most two million steps per search (open-ended rules
// start near the period), so a runaway rule costs seconds, not forever; its occurrences
// beyond that point are not found. Searches never hold up saves.
//
// Saving never loses data: under an advisory lock on the folder the file is in (where a
// symbolic link points, for a calendar that is one) it re-reads the file, inserts the
// event into its text (the rest stays byte for byte), writes a temporary file, held
// locked while it is written, and renames it over the old one, so a crash or a
// concurrent writer (in this process or another) leaves either the old calendar or the
// new one, whole. Temporary files that dead writers left behind are removed by the next
// save (into a vdir folder, by the store's first save there, which looks through the
// whole folder since they are named after their events).
//
// EDS calendars are read when the store is made, on the platform's watching thread, into
// the same index and expansion as the folder's (EDS's own range queries miss an
// instance detached since its factory started), and kept current from views of all
// their objects. A new event there is created by EDS with the store's UID, in UTC. The
// first use of the store waits for that first reading, at most ten seconds; a session
// bus that does not answer is given up after two, and every call to EDS is bounded, so a
// bus or factory that hangs costs its EDS calendars, never the folder's. A factory that
// exits and comes back with a new process is read again; a bus that goes takes the EDS
// calendars with it, and never this process. EDS's client libraries are loaded (with
// the library's module that reads them) only when the session has EDS.
//
// The store watches its folder and its vdir folders (inotify, read on the platform's
// watching thread, so no main loop is needed; one kernel watch per folder however many
// stores read it). A calendar file or vdir item that is only touched, or rewritten with
// the bytes the store last read of it, is no change and posts nothing. Thread-safe. Make
// stores with std::make_shared.
//
// Nothing throws but the constructor, and that only without memory for the store
// itself. Without a thread to watch on the store works on and posts only its own
// saves; without memory a search finds nothing, a listing is empty and a save fails
// (EKErrorOutOfResources). Blocks, completions, policies and prompts are the caller's
// code and must not throw: an exception leaving one ends the process (std::terminate).
class ZR_EXPORT EKEventStore : public NSObject {
 public:
  struct Impl;

  EKEventStore();
  ~EKEventStore() override;

  // Restricted when not even the policy can be asked (no memory).
  static EKAuthorizationStatus authorizationStatusForEntityType(EKEntityType type) noexcept;
  // Asks for access: at once from the policy when it already has an answer, else from
  // the installed prompt (granted without one), whose answer is recorded (not when the
  // prompt failed without granting: the next request asks again). The completion
  // is called exactly once, later, on a thread of the platform's, never inside this call
  // (but for when no thread or no memory can be had to ask: then at once, not granted,
  // with an EKErrorOutOfResources error). An error is present when the prompt reports
  // one or the answer cannot be recorded.
  using AccessCompletion = std::function<void(bool granted, const std::shared_ptr<NSError>& error)>;
  void requestAccessToEntityType(EKEntityType type, AccessCompletion completion) noexcept;

  // The folder this store reads, and the one a new store would read now.
  const std::string& storeDirectory() const noexcept;
  static std::string defaultStoreDirectory() noexcept;
  // Which sources the store reads: its folder (unless ZRKEEL_CALENDAR_SOURCES leaves it
  // out), and Evolution Data Server (when the setting allows it and the session has it;
  // waits for its first reading, within its bound).
  bool readsStoreDirectory() const noexcept;
  bool readsEvolutionDataServer() const;
  // Why the session's Evolution Data Server is not read although the setting allows
  // it: the library's module that reads it (zrkeel/eds.so beside the library) could not
  // be loaded, the package installed without it, say. Absent otherwise. Waits for the
  // session's answer, within its bound.
  std::optional<std::string> evolutionDataServerLoadFailure() const;

  std::vector<std::shared_ptr<EKCalendar>> calendarsForEntityType(EKEntityType type) const noexcept;

  // The files and items left out of the folder's calendars, read as a search reads them
  // (only what changed is read again), in the order of the calendars; none when the
  // store does not read its folder.
  std::vector<EKSkippedCalendarFile> skippedCalendarFiles() const noexcept;
  // What the last read of the folder by any store of this process left out, the store
  // of a calendar service (which its callers cannot reach) included; empty until one
  // has read it.
  static std::vector<EKSkippedCalendarFile> skippedCalendarFilesInDirectory(const std::string& directory) noexcept;
  std::shared_ptr<EKCalendar> defaultCalendarForNewEvents() const noexcept;

  std::shared_ptr<EKEventPredicate> predicateForEventsWithStartDate(
      NSDate startDate, NSDate endDate,
      const std::optional<std::vector<std::shared_ptr<EKCalendar>>>& calendars) const noexcept;
  // Calls the block for each event or occurrence that overlaps the predicate's period,
  // in start order (ties by calendar file name, then by position in the file), until
  // the block sets *stop. Returns after the last call. The block may use the store.
  using EventBlock = std::function<void(const std::shared_ptr<EKEvent>& event, bool* stop)>;
  void enumerateEventsMatchingPredicate(const std::shared_ptr<EKEventPredicate>& predicate,
                                        const EventBlock& block) const noexcept;
  std::vector<std::shared_ptr<EKEvent>> eventsMatchingPredicate(
      const std::shared_ptr<EKEventPredicate>& predicate) const noexcept;

  // Adds a new event to its calendar. commit false keeps it until commit(). Writes a
  // fresh UID and DTSTAMP. An all-day event's days are DATE values (from the local date
  // of its start to the first local midnight at or after its end, at least one day); a
  // timed event with a timeZone has wall-clock times of that zone under its TZID, with
  // the zone's VTIMEZONE (the file's own when it defines that TZID); other times, and
  // an instant no wall-clock time of the zone names (the second pass through an autumn
  // overlap), are written in UTC. Fails (false with *error) without
  // a calendar, start or end, when the end is before the start, for dates outside the
  // years 0001 to 9999, for texts holding a NUL character or a carriage return (which a
  // calendar file cannot keep exactly), when the calendar's file cannot be parsed or
  // written, when an EDS calendar is read-only (EKErrorCalendarReadOnly), gone, or EDS
  // does not create the event within ten seconds, and for events read from the store
  // (changing stored events is not supported).
  bool saveEvent(const std::shared_ptr<EKEvent>& event, EKSpan span, bool commit,
                 std::shared_ptr<NSError>* error) noexcept;
  bool commit(std::shared_ptr<NSError>* error) noexcept;

  ZR_HIDDEN Impl& impl() const noexcept { return *impl_; }

 private:
  // saveEvent, which throws when memory runs out.
  ZR_HIDDEN bool save(const std::shared_ptr<EKEvent>& event, bool commitNow, std::shared_ptr<NSError>* error);
  std::shared_ptr<Impl> impl_;
};
