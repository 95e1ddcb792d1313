#include "CalendarListing.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "zrkeel/platform/eventkit/EKEventStore.h"

namespace zrkeel::cli {
namespace {

// A title as one field of a line: control characters (tabs, line breaks) become spaces.
std::string field(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return text;
}

}  // namespace

const char* calendarSourceName(const EKCalendar& calendar) {
  switch (calendar.layout()) {
    case EKCalendarLayoutFile: return "file";
    case EKCalendarLayoutVdir: return "vdir";
    case EKCalendarLayoutEds: return "EDS";
  }
  return "?";
}

std::string whereCalendarsComeFrom(const EKEventStore& store) {
  std::string where;
  if (store.readsStoreDirectory()) where = "the folder " + store.storeDirectory();
  if (store.readsEvolutionDataServer()) where += std::string(where.empty() ? "" : " and ") + "Evolution Data Server";
  return where.empty() ? "no source (see ZRKEEL_CALENDAR_SOURCES)" : where;
}

void warnOfSkippedFiles(const std::vector<EKSkippedCalendarFile>& skipped) {
  for (const EKSkippedCalendarFile& file : skipped) {
    std::fprintf(stderr, "zrkeel calendar: left out %s: %s\n", field(file.path).c_str(), file.reason.c_str());
  }
}

int runCalendarList(const Options& o) {
  if (o.positional().size() > 1) throw UsageError("unexpected argument '" + o.positional()[1] + "'");
  auto store = std::make_shared<EKEventStore>();
  auto calendars = store->calendarsForEntityType(EKEntityTypeEvent);
  auto fallback = store->defaultCalendarForNewEvents();
  for (const auto& c : calendars) {
    bool isDefault = fallback && fallback->calendarIdentifier() == c->calendarIdentifier();
    std::printf("%s\t%s\t%s\t%s%s\n", field(c->title()).c_str(), calendarSourceName(*c),
                field(c->calendarIdentifier()).c_str(), c->allowsContentModifications() ? "saves" : "read-only",
                isDefault ? "\tdefault" : "");
  }
  if (calendars.empty()) {
    std::printf("calendars: none in %s%s\n", whereCalendarsComeFrom(*store).c_str(),
                fallback ? (" (the first save makes " + fallback->calendarIdentifier() + ")").c_str() : "");
  }
  warnOfSkippedFiles(store->skippedCalendarFiles());
  return 0;
}

int addEventToNamedCalendar(const std::string& calendarTitle, const std::string& title, NSDate start, NSDate end,
                            const std::optional<std::string>& notes) {
  auto store = std::make_shared<EKEventStore>();
  std::shared_ptr<EKCalendar> calendar;
  for (const auto& c : store->calendarsForEntityType(EKEntityTypeEvent)) {
    if (c->title() != calendarTitle) continue;
    calendar = c;
    if (c->allowsContentModifications()) break;  // among calendars of one title, one that takes events
  }
  if (!calendar) throw std::runtime_error("no calendar titled '" + calendarTitle + "' (zrkeel calendar list shows them)");
  if (!calendar->allowsContentModifications()) {
    throw std::runtime_error("calendar '" + calendarTitle + "' (" + calendar->calendarIdentifier() + ") takes no new events");
  }
  auto event = EKEvent::eventWithEventStore(store);
  event->setTitle(title);
  event->setStartDate(start);
  event->setEndDate(end);
  event->setNotes(notes);
  event->setCalendar(calendar);
  std::shared_ptr<NSError> error;
  if (!store->saveEvent(event, EKSpanThisEvent, true, &error)) {
    throw std::runtime_error("the event could not be saved: " + (error ? error->localizedDescription() : std::string("unknown error")));
  }
  std::printf("added: %s, %s to %s, to calendar %s (%s)\n", title.c_str(), NSDateISO8601String(start).c_str(),
              NSDateISO8601String(end).c_str(), calendar->title().c_str(), calendar->calendarIdentifier().c_str());
  return 0;
}

}  // namespace zrkeel::cli
