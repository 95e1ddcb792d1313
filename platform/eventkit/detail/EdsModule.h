#pragma once

// What the library and its Evolution Data Server module (eds.so, platform/detail/
// PrivateModule.h) hand each other. The module holds everything that talks to EDS
// (libecal, libedataserver and the thirty-odd libraries under them: camel, NSS,
// libsoup, Kerberos, SQLite, ...), so that a process that never reads the desktop's
// calendars never maps them; the store's index of the events stays in the library
// (EdsEvents), and so does the check whether the session has EDS at all. Private to
// the platform layer.

#include <libical/ical.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/eventkit/detail/EdsStore.h"

namespace zrkeel::platform::eventkit {

// One object a calendar's view reported: the component (the caller's, for the call's
// length), its RECURRENCE-ID as EDS spells it in its removal reports (empty for a
// single event or a series' master), and whether it has recurrence rules or dates.
struct EdsObject {
  icalcomponent* component = nullptr;
  std::string recurrenceId;
  bool recurs = false;
};

// The library's index of one EDS calendar's events (EdsEvents.h says what each does).
class EdsIndex {
 public:
  using Files = EdsStore::Files;
  virtual ~EdsIndex() = default;
  virtual const std::shared_ptr<EKCalendar>& calendar() const noexcept = 0;
  virtual void put(const EdsObject* objects, std::size_t count) = 0;
  virtual void remove(const std::string& uid, const std::string& rid) = 0;
  virtual std::set<std::string> unknownZones() const = 0;
  virtual void addZone(const std::string& tzid, icalcomponent* vtimezone) = 0;
  virtual std::shared_ptr<const Files> files() const = 0;
};

// What the library does for the module.
class EdsHost {
 public:
  // A calendar of the store, and an empty index of its events.
  virtual std::shared_ptr<EKCalendar> makeCalendar(const std::string& title, const std::string& uid,
                                                   bool writable) = 0;
  virtual std::unique_ptr<EdsIndex> makeIndex(const std::shared_ptr<EKCalendar>& calendar) = 0;
  // Runs the work on the watching thread and returns when it is done.
  virtual void runOnWatchingThread(const std::function<void()>& work) = 0;
  // Called on the watching thread once per burst of changes other programs made.
  virtual void changed() = 0;

 protected:
  ~EdsHost() = default;
};

// The module's reader of the session's EDS calendars (EdsStore.h says what it reads and
// how each wait is bounded). Made and destroyed on the watching thread, where its
// GLib work runs; the host outlives it.
class EdsReader {
 public:
  virtual ~EdsReader() = default;
  // The calendars and their events; waits for the first reading (until its end, at
  // most kEdsReadingBound) when mayWait, else gives what it has.
  virtual EdsStore::Snapshot snapshot(bool mayWait) const = 0;
  // Creates the event (taking the component) in the calendar of that identifier, with
  // its own UID, and takes it into the index once made. Waits for EDS on the calling
  // thread, within kEdsCallBound; the caller has waited for the first reading.
  virtual std::optional<EdsStore::Failure> createEvent(const std::string& calendarIdentifier, const std::string& uid,
                                                       icalcomponent* event) = 0;
};

struct EdsReaderStart {
  EdsHost* host = nullptr;
  // When the first reading ends at the latest, whatever it has read by then.
  std::chrono::steady_clock::time_point firstReadingEnds;
  // A snapshot was given before the reader was there: the end of the first reading is
  // then reported as a change.
  bool reportFirstReading = false;
};

// The module's entry point: a reader that starts at once (the session has EDS) and
// returns; null without memory for it.
inline constexpr const char* kEdsModuleName = "eds";
inline constexpr const char* kEdsModuleEntry = "zrkeel_eds_open_reader";
using EdsModuleEntry = EdsReader* (*)(const EdsReaderStart& start);

}  // namespace zrkeel::platform::eventkit
