#pragma once

// The store's calendars in Evolution Data Server, the desktop's own calendar store (its
// local calendars and the accounts of the online-accounts panel): the enabled event
// sources of its registry, each read through a client of the calendar factory and kept
// current by a view of all its objects. Everything that touches EDS and the bus runs on
// the watching thread, as GLib callbacks of its main loop; what the store reads is
// handed over under a lock. Every wait is bounded: a bus or a factory that does not
// answer leaves the calendars it holds out, never holds up the folder's. EDS's client
// libraries are loaded, with the module that reads them (EdsModule.h), only once the
// session bus is found to have EDS. Private to the platform layer.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/eventkit/EKCalendar.h"
#include "zrkeel/platform/eventkit/EKTypes.h"
#include "platform/eventkit/detail/CalendarFile.h"
#include "platform/eventkit/detail/CalendarSave.h"
#include "platform/eventkit/detail/WatchThread.h"

namespace zrkeel::platform::eventkit {

// How long the check for EDS on the session bus may take (a few milliseconds normally).
inline constexpr std::chrono::milliseconds kEdsSessionCheckBound{2000};
// How long a search, a listing or a save waits for the first reading of the calendars,
// and how long one call to EDS may take.
inline constexpr std::chrono::milliseconds kEdsReadingBound{10000};
inline constexpr std::chrono::milliseconds kEdsCallBound{10000};

class EdsStore {
 public:
  using Files = std::vector<std::shared_ptr<const CalendarFile>>;
  struct Calendar {
    std::shared_ptr<EKCalendar> calendar;
    std::shared_ptr<const Files> events;  // one entry per UID
  };
  struct Snapshot {
    std::vector<Calendar> calendars;  // by title, then source UID
    // The calendar EDS names the default for new events, when it is one of them and
    // takes events.
    std::shared_ptr<EKCalendar> defaultCalendar;
    bool present = false;  // the session has EDS and its registry answered
    // Why the session's EDS is not read at all: the module that reads it could not be
    // loaded (not installed, say). Absent when it is read, or the session has none.
    std::optional<std::string> loadFailure;
  };
  struct Failure {
    EKErrorCode code;
    std::string text;
  };

  // Starts reading the session's EDS calendars and returns at once: nothing at all
  // when the session bus has no EDS, and nothing but the reason (loadFailure) when the
  // module cannot be loaded. onChange runs on the watching thread once per
  // burst of changes other programs made (events added, changed or removed; calendars
  // added, removed, enabled, disabled or renamed; EDS gone), never for this store's own
  // saves. Holds the watching thread until the EdsStore goes; throws std::system_error
  // when that thread cannot be started.
  static std::shared_ptr<EdsStore> open(std::function<void()> onChange);
  ~EdsStore();
  EdsStore(const EdsStore&) = delete;
  EdsStore& operator=(const EdsStore&) = delete;

  // The calendars and their events. Waits for the first reading, at most
  // kEdsReadingBound (not on the watching thread, which gives what it has): calendars
  // still being read are left out, and a change is reported once they come.
  Snapshot snapshot() const;

  // Creates the event in the calendar of that identifier (an EDS source UID) with its
  // own UID, in UTC, and takes it into the index at once. Absent on success.
  std::optional<Failure> createEvent(const std::string& calendarIdentifier, const NewEvent& event);

  struct Core;

 private:
  EdsStore(std::shared_ptr<Core> core, std::shared_ptr<WatchThread> watching);
  std::shared_ptr<Core> core_;
  std::shared_ptr<WatchThread> watching_;  // runs the reader's GLib work while it is there
};

}  // namespace zrkeel::platform::eventkit
