/*
 * Saves one event from the command line into a calendar of the event store. The options are read
 * and checked first, then access is settled, then a target calendar is chosen, and only then is
 * the event built and saved. Wrong usage ends in a UsageError, and a missing calendar or a failed
 * save in a runtime_error that names the calendar or the reason. Notes about adjusted times wait
 * until the save has succeeded.
 */
#include "CalendarAdding.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CalendarAccess.h"
#include "CalendarTimes.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"

namespace zrkeel::cli {
namespace {

// Calendar files keep every character of a text but NUL and a carriage return.
void checkStorable(const std::optional<std::string>& text, const char* option) {
  // An option that was not given has nothing to check; this is how missing --notes pass.
  if (!text) return;
  if (text->find('\r') != std::string::npos) {
    throw UsageError(std::string(option) + " holds a carriage return, which a calendar file cannot keep");
  }
  if (text->find('\0') != std::string::npos) {
    throw UsageError(std::string(option) + " holds a NUL character, which a calendar file cannot keep");
  }
}

// The calendar the event goes to: the one of the title, else the store's default.
std::shared_ptr<EKCalendar> targetCalendar(EKEventStore& store, const std::optional<std::string>& titled) {
  if (!titled) {
    auto calendar = store.defaultCalendarForNewEvents();
    if (!calendar) {
      throw std::runtime_error("no calendar takes new events (zrkeel calendar list shows them; zrkeel calendar create "
                               "TITLE makes one)");
    }
    return calendar;
  }
  std::shared_ptr<EKCalendar> calendar;
  // Titles need not be unique. The search stops at the first match that accepts changes; if none
  // does, the last match is kept, so that the error below can say the calendar is read-only rather
  // than missing.
  for (const auto& c : store.calendarsForEntityType(EKEntityTypeEvent)) {
    if (c->title() != *titled) continue;
    calendar = c;
    if (c->allowsContentModifications()) break;  // among calendars of one title, one that takes events
  }
  if (!calendar) {
    throw std::runtime_error("no calendar titled '" + *titled +
                             "' (zrkeel calendar list shows them; zrkeel calendar create TITLE makes one)");
  }
  if (!calendar->allowsContentModifications()) {
    throw std::runtime_error("calendar '" + *titled + "' (" + calendar->calendarIdentifier() + ") takes no new events");
  }
  return calendar;
}

// Why the store did not save the event, in plain words.
std::string whySaveFailed(const std::shared_ptr<NSError>& error, const EKCalendar& calendar) {
  std::string where = "calendar '" + calendar.title() + "' (" + calendar.calendarIdentifier() + ")";
  // The store may report failure without filling in an error, so the pointer is tested before its
  // code is read.
  if (!error) return "the event could not be saved into " + where;
  switch (error->code()) {
    case EKErrorDateOutOfRange:
      return "the event's times must lie in the years 0001 to 9999, which a calendar file can hold";
    case EKErrorCalendarReadOnly: return where + " takes no new events";
    default: break;
  }
  // Trailing full stops and spaces are cut because the reason ends a longer message: "Disk full. "
  // becomes "Disk full".
  std::string reason = error->localizedDescription();
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  return "the event could not be saved into " + where + ": " + reason;
}

}  // namespace

int runCalendarAdd(const Options& o) {
  if (o.positional().size() > 1) throw UsageError("unexpected argument '" + o.positional()[1] + "'");
  std::string title = o.required("title");
  auto notes = o.value("notes");
  checkStorable(title, "--title");
  checkStorable(notes, "--notes");
  // Times are parsed before access is asked for, so a mistyped date fails without putting a
  // question to the user.
  EventTimes times = readEventTimes(o.required("start"), o.value("end"), o.value("zone"));
  // The result is ignored on purpose: service on the next line throws with the reason if access
  // was refused, and the kit it returns is not needed here.
  ensureAccess();
  service();  // says why when access is refused

  auto store = std::make_shared<EKEventStore>();
  auto calendar = targetCalendar(*store, o.value("calendar"));
  // As the service's add action does, with the event's kind of times besides.
  auto event = EKEvent::eventWithEventStore(store);
  event->setTitle(title);
  event->setStartDate(times.start);
  event->setEndDate(times.end);
  event->setNotes(notes);
  event->setAllDay(times.allDay);
  event->setTimeZone(times.zone);
  event->setCalendar(calendar);
  std::shared_ptr<NSError> error;
  // The third argument commits the change at once, so no separate commit call follows.
  if (!store->saveEvent(event, EKSpanThisEvent, true, &error)) {
    throw std::runtime_error(whySaveFailed(error, *calendar));
  }
  // These go to standard error after a successful save, which keeps standard output to the one
  // "added:" line.
  for (const std::string& note : times.notes) std::fprintf(stderr, "zrkeel calendar: note: %s\n", note.c_str());
  std::printf("added: %s, %s%s to %s, to calendar %s (%s)\n", title.c_str(), times.allDay ? "all day " : "",
              describeStart(times).c_str(), describeEnd(times).c_str(), calendar->title().c_str(),
              calendar->calendarIdentifier().c_str());
  return 0;
}

}  // namespace zrkeel::cli
