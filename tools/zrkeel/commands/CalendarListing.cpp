/*
 * Prints the store's calendars as tab-separated lines and supplies the wording that the other
 * calendar subcommands share. Texts that could break a line pass through field, which keeps the
 * columns intact. What could not be read goes to standard error, so standard output holds only the
 * listing or the line saying there is none.
 */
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
    // The cast matters where char is signed: bytes of a multi-byte UTF-8 character would count as
    // negative, hence below 0x20, and be replaced. DEL (0x7f) lies above that range and is tested
    // separately.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return text;
}

// "synced by vdirsyncer pair NAME" for a folder a vdirsyncer pair keeps in step with a
// server, "local" for the folder's other calendars, "kept by EDS" for EDS's.
std::string syncName(const EKCalendar& calendar) {
  auto source = calendar.source();
  // A missing source is taken to mean an EDS calendar, and this must be tested before the pointer
  // is used below.
  if (!source) return "kept by EDS";
  if (source->sourceType() == EKSourceTypeCalDAV) return "synced by " + source->title();
  // With position 0, rfind can match only at the start, so this is a prefix test. CalDAV sources
  // have already returned, which leaves the pairs that join two folders.
  if (source->title().rfind("vdirsyncer", 0) == 0) return "synced by " + source->title() + " with another folder";
  return "local";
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
  // The joining word is added only if the folder was named first, so either source alone also
  // reads properly.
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
    // Calendars are matched by identifier, not by title, which several may share. With no default
    // calendar, no line is marked.
    bool isDefault = fallback && fallback->calendarIdentifier() == c->calendarIdentifier();
    std::printf("%s\t%s\t%s\t%s\t%s%s\n", field(c->title()).c_str(), calendarSourceName(*c),
                field(c->calendarIdentifier()).c_str(), c->allowsContentModifications() ? "saves" : "read-only",
                field(syncName(*c)).c_str(), isDefault ? "\tdefault" : "");
  }
  if (calendars.empty()) {
    // Even an empty store may offer a default calendar, one that a first save would create; its
    // identifier is shown so the user knows where events would go.
    std::printf("calendars: none in %s%s\n", whereCalendarsComeFrom(*store).c_str(),
                fallback ? (" (the first save makes " + fallback->calendarIdentifier() + ")").c_str() : "");
  }
  warnOfSkippedFiles(store->skippedCalendarFiles());
  if (auto failure = store->evolutionDataServerLoadFailure()) {
    std::fprintf(stderr, "zrkeel calendar: left out Evolution Data Server: it could not be loaded: %s\n",
                 failure->c_str());
  }
  return 0;
}

}  // namespace zrkeel::cli
