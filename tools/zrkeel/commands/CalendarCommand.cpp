// zrkeel calendar: the calendar service from the shell.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CalendarAccess.h"
#include "CalendarAdding.h"
#include "CalendarCreation.h"
#include "CalendarListing.h"
#include "CalendarTimes.h"
#include "Command.h"
#include "JsonText.h"
#include "Options.h"
#include "zrkeel/platform/eventkit/EKAuthorization.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "zrkeel/platform/foundation/NSDate.h"
#include "zrkeel/platform/foundation/NSNotificationCenter.h"
#include "zrkeel/ZREventKit.h"

namespace zrkeel::cli {
namespace {

// Reads the access status without calling ensureAccess, so "not determined" can be printed as it
// stands instead of being settled by a question.
int runStatus(const Options& o) {
  // The first positional argument is the word "status" itself, so the first unexpected one is at
  // index 1. The other subcommands count in the same way.
  if (!o.positional().empty() && o.positional().size() > 1) throw UsageError("unexpected argument '" + o.positional()[1] + "'");
  auto status = EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent);
  std::printf("access: %s (%d)\n", accessStatusName(status), static_cast<int>(status));
  // What an add would meet: access that allows it, and a calendar that takes the event.
  auto store = std::make_shared<EKEventStore>();
  const bool allowed = ZREventKit::canAddEventsToCalendar();
  const bool takes = store->defaultCalendarForNewEvents() != nullptr;
  // Access is judged before calendars: without it the line says "access refused" even if no
  // calendar would take an event either. The message about calendars appears only when access is
  // there.
  std::printf("can add events: %s\n", allowed && takes ? "yes"
                                       : allowed        ? "no (no calendar of the store takes new events)"
                                                        : "no (access refused)");
  std::printf("application: %s\n", EKAuthorizationPolicy::applicationIdentifier().c_str());
  std::printf("folder: %s%s\n", store->storeDirectory().c_str(),
              store->readsStoreDirectory() ? "" : " (not read: ZRKEEL_CALENDAR_SOURCES leaves it out)");
  if (store->readsEvolutionDataServer()) {
    std::printf("evolution data server: read\n");
  } else if (auto failure = store->evolutionDataServerLoadFailure()) {
    std::printf("evolution data server: not read (the session has it, but it could not be loaded: %s)\n",
                failure->c_str());
  } else {
    std::printf("evolution data server: not read (the session has none, or ZRKEEL_CALENDAR_SOURCES leaves it out)\n");
  }
  auto calendars = store->calendarsForEntityType(EKEntityTypeEvent);
  for (const auto& c : calendars) {
    std::printf("calendar: %s (%s %s)\n", c->title().c_str(), calendarSourceName(*c), c->calendarIdentifier().c_str());
  }
  if (calendars.empty()) std::printf("calendars: none\n");
  if (auto d = store->defaultCalendarForNewEvents()) std::printf("default calendar: %s\n", d->title().c_str());
  warnOfSkippedFiles(store->skippedCalendarFiles());
  return 0;
}

int runMeetings(const Options& o) {
  if (o.positional().size() > 1) throw UsageError("unexpected argument '" + o.positional()[1] + "'");
  // Both bounds share this list, so adjustments to --from and --to are reported together, and only
  // once both have parsed and are in order.
  std::vector<std::string> notes;
  NSDate from = readSearchBound("--from", o.required("from"), &notes);
  NSDate to = readSearchBound("--to", o.required("to"), &notes);
  // Equal bounds pass; only a --to earlier than --from is refused. The comparison is between
  // instants, so bounds written with different offsets are ordered correctly.
  if (to < from) throw UsageError("--from " + o.required("from") + " is later than --to " + o.required("to"));
  for (const std::string& note : notes) std::fprintf(stderr, "zrkeel calendar: note: %s\n", note.c_str());
  bool json = o.has("json");
  ensureAccess();
  auto kit = service();
  // Set inside the callback and turned into the exit code: a search that finds nothing still calls
  // back and gives 0, while 1 means the callback had not run by the time the search returned. The
  // callback captures locals by reference and so relies on running within the call, which is why
  // ensureAccess comes first.
  bool called = false;
  kit->findMeetingEventsWithStartDate(from, to, [&](const std::vector<std::shared_ptr<ZRMeetingEvent>>& events) {
    called = true;
    if (json) std::printf("[");
    bool first = true;
    for (const auto& e : events) {
      std::optional<std::string> start;
      if (e->startDate()) start = NSDateISO8601String(*e->startDate());
      if (json) {
        // The separator is written before an entry rather than after it, so the last one has no
        // trailing comma. Two events give "[", a line break and the first object, then a comma, a
        // line break and the second; the closing code adds a line break and "]". With no events
        // the result is "[]" on one line.
        std::printf("%s\n  {\"meetingId\": %s, \"title\": %s, \"organizer\": %s, \"startDate\": %s}", first ? "" : ",",
                    jsonString(e->meetingId()).c_str(), jsonString(e->title()).c_str(),
                    jsonString(e->organizer()).c_str(), jsonString(start).c_str());
      } else {
        // In plain text a missing start prints as "-" and a missing title as nothing, and the
        // organizer's brackets appear only when there is an organizer.
        std::printf("%s  %s  %s%s\n", start.value_or("-").c_str(), e->meetingId().c_str(), e->title().value_or("").c_str(),
                    e->organizer() ? ("  (" + *e->organizer() + ")").c_str() : "");
      }
      first = false;
    }
    if (json) std::printf("%s]\n", events.empty() ? "" : "\n");
  });
  // What the service's store left out: the meetings found there are all there are to be
  // had, so the command still succeeds, and says what it could not search.
  std::fflush(stdout);
  warnOfSkippedFiles(EKEventStore::skippedCalendarFilesInDirectory(EKEventStore::defaultStoreDirectory()));
  return called ? 0 : 1;
}

int runWatch(const Options& o) {
  if (o.positional().size() > 1) throw UsageError("unexpected argument '" + o.positional()[1] + "'");
  // Block the signals before any thread starts, then wait for them here.
  sigset_t signals;
  // New threads inherit the signal mask, so blocking here covers threads started later by the
  // service. If one of them left SIGINT or SIGTERM unblocked, the signal could end the process
  // there instead of reaching sigwait below.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  auto kit = service();
  // Only the address is used, as the observer's identity. The same address must be passed to
  // removeObserver, and the variable must live until then.
  int token = 0;
  NSNotificationCenter::defaultCenter().addObserver(
      &token,
      [](const std::shared_ptr<NSNotification>&) {
        // The whole line is built first and written with one call, then flushed, so a reader at
        // the other end of a pipe sees the change at once and not when a buffer fills.
        std::string line = NSDateISO8601String(std::chrono::time_point_cast<NSDate::duration>(std::chrono::system_clock::now())) + " calendar store changed\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
      },
      ZREventStoreChanged(), nullptr);
  // With access, a search of no period waits for the service's store to have read its
  // calendars: what changes after the line below is reported.
  if (EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent) == EKAuthorizationStatusAuthorized) {
    // The system clock may tick in finer units than NSDate, and a conversion that loses precision
    // has to be spelled out with a cast.
    NSDate now = std::chrono::time_point_cast<NSDate::duration>(std::chrono::system_clock::now());
    kit->findMeetingEventsWithStartDate(now, now, [](const std::vector<std::shared_ptr<ZRMeetingEvent>>&) {});
  }
  std::fprintf(stderr, "watching %s (interrupt to stop)\n",
               whereCalendarsComeFrom(*std::make_shared<EKEventStore>()).c_str());
  int signal = 0;
  // Sleeps until one of the two blocked signals arrives and takes it, so the command ends by
  // returning 0 and the observer is removed before its token goes out of scope.
  sigwait(&signals, &signal);
  NSNotificationCenter::defaultCenter().removeObserver(&token);
  return 0;
}

// Parses the options of all subcommands in one go, since the subcommand is known only afterwards.
// Each branch then calls allowOnly before its handler, so that an option belonging to another
// subcommand is refused instead of silently ignored.
int runCalendar(const Arguments& args) {
  Options o(args, {"title", "start", "end", "zone", "notes", "from", "to", "calendar"}, {"json"});
  if (o.positional().empty()) throw UsageError("give one of status, list, create, add, meetings, watch");
  std::string what = o.positional()[0];
  // Set before a subcommand runs, so that status prints this name as the application.
  EKAuthorizationPolicy::setApplicationIdentifier("zrkeel");
  auto allowOnly = [&](std::initializer_list<const char*> names) {
    // This list must match the names given to Options above. An option added there but not here
    // would be accepted by every subcommand without complaint. For example, "meetings --title X"
    // fails because title is in this list but not among the names meetings allows.
    for (const char* n : {"title", "start", "end", "zone", "notes", "from", "to", "json", "calendar"}) {
      bool allowed = false;
      // One side is made a std::string so that the characters are compared, not the two pointers.
      for (const char* a : names) allowed = allowed || std::string(a) == n;
      if (!allowed && o.has(n)) throw UsageError("option --" + std::string(n) + " does not apply to '" + what + "'");
    }
  };
  if (what == "status") {
    allowOnly({});
    return runStatus(o);
  }
  if (what == "list") {
    allowOnly({});
    return runCalendarList(o);
  }
  if (what == "create") {
    allowOnly({});
    return runCalendarCreate(o);
  }
  if (what == "add") {
    allowOnly({"title", "start", "end", "zone", "notes", "calendar"});
    return runCalendarAdd(o);
  }
  if (what == "meetings") {
    allowOnly({"from", "to", "json"});
    return runMeetings(o);
  }
  if (what == "watch") {
    allowOnly({});
    return runWatch(o);
  }
  throw UsageError("unknown calendar command '" + what + "': expected status, list, create, add, meetings or watch");
}

const CommandRegistration registration({
    "calendar",
    "show calendar access, add events, list meeting events, watch the store",
    "  zrkeel calendar status\n"
    "  zrkeel calendar list\n"
    "  zrkeel calendar create TITLE\n"
    "  zrkeel calendar add --title T --start TIME [--end TIME] [--zone ZONE] [--notes N] [--calendar TITLE]\n"
    "  zrkeel calendar meetings --from TIME --to TIME [--json]\n"
    "  zrkeel calendar watch\n\n"
    "  The calendars are the .ics files and the vdir folders (one .ics per event) of\n"
    "  $ZRKEEL_CALENDAR_DIR, else of $XDG_DATA_HOME/zrkeel/calendars, and the desktop's own\n"
    "  calendars (Evolution Data Server) when the session has it; ZRKEEL_CALENDAR_SOURCES=folder\n"
    "  or =eds reads one of them. list prints title, source (file, vdir or EDS), path or EDS\n"
    "  source, saves or read-only, synced (by vdirsyncer, with its pair) or local, and default.\n"
    "  create makes a new vdir calendar of that title in the folder. add saves into the default\n"
    "  calendar, or the one --calendar names. watch prints one line per store change until\n"
    "  interrupted.\n\n"
    "  add's times: a day (2027-03-08; --start and --end days make an all-day event, --end\n"
    "  its last day, and without --end it lasts the one day), a time (2027-03-08T09:00, local\n"
    "  unless --zone names a zone such as America/New_York, which the event then keeps), an\n"
    "  instant (2027-03-08T09:00-05:00, 2027-03-08T14:00Z), or a time in a zone\n"
    "  (2027-03-08T09:00[America/New_York]). A time the clocks skip (spring forward) is moved\n"
    "  forward by the gap, one they show twice (fall back) is the first, as RFC 5545 reads\n"
    "  calendar times; a note on standard error says so. meetings' --from and --to take the\n"
    "  same forms, a day meaning its midnight (2026-12-23, 2026-12-23[Europe/Berlin]).\n",
    runCalendar,
});

}  // namespace
}  // namespace zrkeel::cli
