/*
 * Checks an event store that keeps its calendars as iCalendar files in a folder: how it expands
 * repeating events, orders and filters a search, saves without losing what others wrote, and tells
 * observers of changes. A test builds a CalendarEnvironment, writes raw iCalendar text into its
 * folder, opens an EKEventStore and searches it; eventsBetween and titles flatten the result into
 * strings such as Weekly@2026-03-02T10:00:00Z. Expected values are written out, computed by
 * libical's own expansion, or taken from a second, new store. The time zone is a process-wide
 * setting, so a test that depends on it sets it before searching.
 */
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/calendar/CalendarTesting.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "zrkeel/platform/foundation/NSNotificationCenter.h"
#include "platform/eventkit/detail/EventStoreImpl.h"

extern char** environ;

namespace {

using zrkeel::testing::calendarText;
using zrkeel::testing::CalendarEnvironment;
using zrkeel::testing::readAll;
using zrkeel::testing::utc;
using zrkeel::testing::drainFolderWatches;
using zrkeel::testing::waitUntil;

// One found occurrence, copied out as text so that a failed comparison prints readable values.
// With four-digit years and one fixed UTC format, comparing two start strings also compares the
// times, which a later test uses to sort.
struct Seen {
  std::string title;
  std::string start;  // ISO 8601 in UTC
  std::string end;
};

// Flattens a search into Seen values in the order the store delivers them. Nothing is sorted here,
// so tests that compare the whole list check the store's order too. The nullopt names no
// particular calendars, which searches them all. An event without a title shows as ?, which keeps
// it apart from one whose title is empty. Both dates are dereferenced, so a found event must have
// them.
std::vector<Seen> eventsBetween(const std::shared_ptr<EKEventStore>& store, const char* from, const char* to) {
  std::vector<Seen> out;
  auto predicate = store->predicateForEventsWithStartDate(utc(from), utc(to), std::nullopt);
  store->enumerateEventsMatchingPredicate(predicate, [&](const std::shared_ptr<EKEvent>& e, bool*) {
    out.push_back({e->title().value_or("?"), NSDateISO8601String(*e->startDate(), true),
                   NSDateISO8601String(*e->endDate(), true)});
  });
  return out;
}

std::vector<std::string> titles(const std::vector<Seen>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.title + "@" + e.start);
  return out;
}

// Changes the local zone of the whole process; tzset makes the C library read TZ again at once.
// Floating times and all-day dates are placed by this zone, so a test that has them sets it before
// it searches.
void useZone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

TEST(EKEventStore, ExpandsRecurrenceWithExceptionsExtraDatesAndOverrides) {
  CalendarEnvironment env;
  env.writeCalendar("series.ics", "Team",
                    "BEGIN:VEVENT\r\nUID:series\r\nDTSTAMP:20260101T000000Z\r\n"
                    "DTSTART:20260302T100000Z\r\nDTEND:20260302T103000Z\r\nSUMMARY:Weekly\r\n"
                    "RRULE:FREQ=WEEKLY;COUNT=5\r\nEXDATE:20260316T100000Z\r\nRDATE:20260304T150000Z\r\n"
                    "END:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:series\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:20260309T100000Z\r\n"
                    "DTSTART:20260309T120000Z\r\nDTEND:20260309T130000Z\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:forever\r\nDTSTAMP:20260101T000000Z\r\n"
                    "DTSTART:19900101T070000Z\r\nDURATION:PT15M\r\nSUMMARY:Daily\r\nRRULE:FREQ=DAILY\r\n"
                    "END:VEVENT\r\n");
  auto store = std::make_shared<EKEventStore>();
  // The period begins at 08:00 on March 1, after that day's Daily has ended at 07:15. This is why
  // 30 of them are found and not 31.
  auto month = eventsBetween(store, "2026-03-01T08:00Z", "2026-04-01T00:00Z");
  EXPECT_EQ(std::count_if(month.begin(), month.end(), [](const Seen& e) { return e.title == "Daily"; }), 30);  // March 2 to 31
  std::erase_if(month, [](const Seen& e) { return e.title == "Daily"; });
  // COUNT=5 gives March 2, 9, 16, 23 and 30. EXDATE removes the 16th, RDATE adds March 4 at 15:00,
  // and the second VEVENT with the same UID replaces the 9th, moving it from 10:00 to 12:00 under
  // its own title. Five occurrences remain, in order of their actual starts.
  EXPECT_EQ(titles(month),
            (std::vector<std::string>{"Weekly@2026-03-02T10:00:00Z", "Weekly@2026-03-04T15:00:00Z",
                                      "Moved@2026-03-09T12:00:00Z", "Weekly@2026-03-23T10:00:00Z",
                                      "Weekly@2026-03-30T10:00:00Z"}));
  // An open-ended daily series from 1990: the occurrence of the period, with its duration.
  auto daily = eventsBetween(store, "2026-03-05T00:00Z", "2026-03-06T00:00Z");
  ASSERT_EQ(daily.size(), 1u);
  EXPECT_EQ(daily[0].title, "Daily");
  EXPECT_EQ(daily[0].start, "2026-03-05T07:00:00Z");
  EXPECT_EQ(daily[0].end, "2026-03-05T07:15:00Z");
  // An occurrence that only overlaps the start of the period counts.
  EXPECT_EQ(titles(eventsBetween(store, "2026-03-02T10:15Z", "2026-03-02T11:00Z")),
            (std::vector<std::string>{"Weekly@2026-03-02T10:00:00Z"}));
}

// The store's expansion against libical's own, rule by rule, for periods long after
// DTSTART (where the store starts open-ended rules late and skips finished ones). The
// same store searches a later period first, then an earlier one twice, so that what a
// search learns about a rule never hides occurrences from the next.
TEST(EKEventStore, ExpandsRulesAsLibicalDoes) {
  // The rules differ in how they meet the periods below, which begin more than two years after
  // DTSTART. COUNT=3 ended on 2024-01-15, so both sides must be empty. UNTIL gives its last
  // occurrence on 2026-03-09 at 09:30, and COUNT=120 on 2026-04-13, 119 weeks after 2024-01-01:
  // both end inside the March to May period and have nothing from June on. The yearly rule has a
  // single hit there, Sunday March 29.
  const char* rules[] = {
      "FREQ=DAILY",
      "FREQ=WEEKLY",
      "FREQ=WEEKLY;BYDAY=MO,WE,FR",
      "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU",
      "FREQ=MONTHLY;BYMONTHDAY=15",
      "FREQ=DAILY;UNTIL=20260310T000000Z",
      "FREQ=WEEKLY;COUNT=120",
      "FREQ=WEEKLY;COUNT=3",
      "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
  };
  for (const char* rule : rules) {
    CalendarEnvironment env;
    std::string body = std::string("BEGIN:VEVENT\r\nUID:r\r\nDTSTART:20240101T093000Z\r\nDTEND:20240101T100000Z\r\n") +
                       "SUMMARY:r\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
    env.writeCalendar("rule.ics", "", body);
    auto store = std::make_shared<EKEventStore>();
    struct Period {
      const char *from, *to, *icalFrom, *icalTo;
    };
    const Period periods[] = {
        {"2026-06-01T00:00Z", "2026-08-01T00:00Z", "20260601T000000Z", "20260801T000000Z"},
        {"2026-03-01T00:00Z", "2026-05-01T00:00Z", "20260301T000000Z", "20260501T000000Z"},
        {"2026-03-01T00:00Z", "2026-05-01T00:00Z", "20260301T000000Z", "20260501T000000Z"},
    };
    for (const Period& period : periods) {
      std::vector<std::string> ours;
      for (const auto& e : eventsBetween(store, period.from, period.to)) ours.push_back(e.start);

      std::vector<std::string> theirs;
      // libical parses the same text afresh and expands it by itself. The event belongs to the
      // calendar component, so freeing the calendar at the end frees it too, and the event must
      // not be freed on its own.
      icalcomponent* calendar = icalparser_parse_string(zrkeel::testing::calendarText("", body).c_str());
      ASSERT_TRUE(calendar);
      icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
      icalcomponent_foreach_recurrence(
          event, icaltime_from_string(period.icalFrom), icaltime_from_string(period.icalTo),
          [](icalcomponent*, icaltime_span* span, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(
                NSDateISO8601String(NSDateWithTimeIntervalSince1970(static_cast<double>(span->start)), true));
          },
          &theirs);
      icalcomponent_free(calendar);
      EXPECT_EQ(ours, theirs) << rule << " from " << period.from;
    }
  }
}

TEST(EKEventStore, HonoursTimeZonesFloatingTimesAndAllDayDates) {
  CalendarEnvironment env;
  useZone("Asia/Tokyo");  // floating times and dates are local: UTC+9, no daylight saving
  env.writeCalendar("zones.ics", "",
                    // A zone without a TZID is of no use, and costs nothing (the sanitized
                    // build checks that it is freed).
                    "BEGIN:VTIMEZONE\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                    "BEGIN:VTIMEZONE\r\nTZID:Custom Plus Three\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                    "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                    "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Custom Plus Three:20260302T120000\r\n"
                    "DTEND;TZID=Custom Plus Three:20260302T130000\r\nSUMMARY:Embedded zone\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\n"
                    "DTEND;TZID=Europe/Berlin:20260302T100000\r\nSUMMARY:System zone\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20260302T090000\r\nDTEND:20260302T093000\r\n"
                    "SUMMARY:Floating\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:d\r\nDTSTART;VALUE=DATE:20260302\r\nDTEND;VALUE=DATE:20260304\r\n"
                    "SUMMARY:Two days\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:e\r\nDTSTART;TZID=America/New_York:20260712T090000\r\n"
                    "DTEND;TZID=America/New_York:20260712T100000\r\nSUMMARY:Summer time\r\n"
                    "RRULE:FREQ=DAILY;COUNT=2\r\nEND:VEVENT\r\n");
  auto store = std::make_shared<EKEventStore>();
  auto all = eventsBetween(store, "2026-03-01T00:00Z", "2026-03-05T00:00Z");
  ASSERT_EQ(all.size(), 4u);
  // Nearly the same day in four ways of writing a time. Two days starts at midnight in Tokyo,
  // 15:00Z the day before; Floating is 09:00 in Tokyo, 00:00Z; Berlin is at UTC+1 in early March,
  // so 09:00 is 08:00Z; the embedded zone is three hours ahead, so 12:00 is 09:00Z. That zone's
  // name is no system zone, so its offset has to come from the VTIMEZONE in the file.
  EXPECT_EQ(titles(all), (std::vector<std::string>{"Two days@2026-03-01T15:00:00Z", "Floating@2026-03-02T00:00:00Z",
                                                   "System zone@2026-03-02T08:00:00Z",
                                                   "Embedded zone@2026-03-02T09:00:00Z"}));
  // DTEND of an all-day event names the first day after it: March 4 at 00:00 in Tokyo is March 3
  // at 15:00Z, 48 hours after the start. The Berlin event ends exactly where the last search of
  // this test begins, so an end that merely touches a period does not count.
  EXPECT_EQ(all[0].end, "2026-03-03T15:00:00Z");
  // Daylight saving in the event's zone: 09:00 EDT is 13:00Z.
  EXPECT_EQ(titles(eventsBetween(store, "2026-07-12T00:00Z", "2026-07-14T00:00Z")),
            (std::vector<std::string>{"Summer time@2026-07-12T13:00:00Z", "Summer time@2026-07-13T13:00:00Z"}));
  // The period decides: the Berlin event is not in 09:00Z-10:00Z.
  EXPECT_EQ(titles(eventsBetween(store, "2026-03-02T09:00Z", "2026-03-02T09:30Z")),
            (std::vector<std::string>{"Two days@2026-03-01T15:00:00Z", "Embedded zone@2026-03-02T09:00:00Z"}));
}

// Wall-clock times at daylight-saving changes, as RFC 5545 (3.3.5) reads them: a time in
// the spring gap takes the offset from before the gap, a time in the autumn overlap the
// first of its instants. The expected instants come from python3's dateutil.rrule and
// zoneinfo (fold=0), not from libical.
TEST(EKEventStore, ReadsTimesAtDaylightSavingChangesAsTheStandardSays) {
  CalendarEnvironment env;
  useZone("UTC");
  struct Case {
    const char* zone;
    const char* start;
    const char* rule;  // empty: a single event
    std::vector<std::string> starts;
  };
  // Berlin changes on 2027-03-28: 02:30 does not exist that day, and with the earlier offset of +1
  // it becomes 01:30Z; from the 29th the offset is +2, giving 00:30Z. On 2027-10-31 02:30 happens
  // twice, and the first is still at +2, 00:30Z. New York changes on March 14, where 02:30 at -5
  // is 07:30Z, and on November 7, where the first 01:30 at -4 is 05:30Z. The UNTIL rule ends at
  // exactly the instant of its last occurrence, which must still count.
  const Case cases[] = {
      {"Europe/Berlin", "20270326T023000", "FREQ=DAILY;COUNT=5",
       {"2027-03-26T01:30:00Z", "2027-03-27T01:30:00Z", "2027-03-28T01:30:00Z", "2027-03-29T00:30:00Z",
        "2027-03-30T00:30:00Z"}},
      {"Europe/Berlin", "20271029T023000", "FREQ=DAILY;COUNT=4",
       {"2027-10-29T00:30:00Z", "2027-10-30T00:30:00Z", "2027-10-31T00:30:00Z", "2027-11-01T01:30:00Z"}},
      {"America/New_York", "20270307T023000", "FREQ=WEEKLY;COUNT=3",
       {"2027-03-07T07:30:00Z", "2027-03-14T07:30:00Z", "2027-03-21T06:30:00Z"}},
      {"America/New_York", "20271106T013000", "FREQ=DAILY;COUNT=3",
       {"2027-11-06T05:30:00Z", "2027-11-07T05:30:00Z", "2027-11-08T06:30:00Z"}},
      {"America/New_York", "20270311T023000", "FREQ=DAILY;UNTIL=20270314T073000Z",  // UNTIL: the gap's instant
       {"2027-03-11T07:30:00Z", "2027-03-12T07:30:00Z", "2027-03-13T07:30:00Z", "2027-03-14T07:30:00Z"}},
      {"Europe/Berlin", "20270328T023000", "", {"2027-03-28T01:30:00Z"}},
      {"America/New_York", "20270314T023000", "", {"2027-03-14T07:30:00Z"}},
      {"America/New_York", "20271107T013000", "", {"2027-11-07T05:30:00Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.start + " " + c.rule);
    std::filesystem::remove_all(env.calendars);
    std::filesystem::create_directories(env.calendars);
    std::string body = std::string("BEGIN:VEVENT\r\nUID:dst\r\nDTSTART;TZID=") + c.zone + ":" + c.start +
                       "\r\nDURATION:PT15M\r\nSUMMARY:At the change\r\n";
    if (*c.rule) body += std::string("RRULE:") + c.rule + "\r\n";
    env.writeCalendar("dst.ics", "", body + "END:VEVENT\r\n");
    auto store = std::make_shared<EKEventStore>();
    std::vector<std::string> got;
    for (const auto& e : eventsBetween(store, "2027-03-01T00:00Z", "2027-12-01T00:00Z")) got.push_back(e.start);
    EXPECT_EQ(got, c.starts);
  }
}

// Dates are exact over the years iCalendar can write; beyond them a save is refused.
TEST(EKEventStore, KeepsDatesExactFromYearOneToYear9999) {
  CalendarEnvironment env;
  useZone("UTC");
  env.writeCalendar("old.ics", "",
                    "BEGIN:VEVENT\r\nUID:old\r\nDTSTART:10130704T120000Z\r\nDURATION:PT1H\r\nSUMMARY:Old\r\n"
                    "END:VEVENT\r\n");
  auto store = std::make_shared<EKEventStore>();
  EXPECT_EQ(titles(eventsBetween(store, "1013-07-04T00:00Z", "1013-07-05T00:00Z")),
            (std::vector<std::string>{"Old@1013-07-04T12:00:00Z"}));
  // 2300 and 9999 lie after, and 1013 and 0001 before, the span from 1677 to 2262 that a signed
  // 64-bit count of nanoseconds around 1970 can hold, so dates kept that way would fail here. The
  // last start is at 22:00 so that its end, an hour later, still falls in the year 9999.
  for (const char* when : {"2300-01-01T00:00Z", "0001-01-01T00:00Z", "9999-12-31T22:00Z"}) {
    auto event = EKEvent::eventWithEventStore(store);
    event->setTitle(when);
    event->setCalendar(store->defaultCalendarForNewEvents());
    event->setStartDate(utc(when));
    event->setEndDate(utc(when) + std::chrono::hours(1));
    std::shared_ptr<NSError> error;
    EXPECT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, &error)) << when << (error ? error->description() : "");
    auto found = eventsBetween(store, when, NSDateISO8601String(utc(when) + std::chrono::hours(1), true).c_str());
    ASSERT_EQ(found.size(), 1u) << when;
    EXPECT_EQ(found[0].start, NSDateISO8601String(utc(when), true));
  }
  auto beyond = EKEvent::eventWithEventStore(store);
  beyond->setTitle("Beyond");
  beyond->setCalendar(store->defaultCalendarForNewEvents());
  // One second past 9999-12-31T23:59:59Z, with an end 3600 seconds later. Start and end are in
  // order, so the refusal is for the range and not for inverted dates.
  beyond->setStartDate(NSDateWithTimeIntervalSince1970(253402300800.0));  // 10000-01-01T00:00:00Z
  beyond->setEndDate(NSDateWithTimeIntervalSince1970(253402304400.0));
  std::shared_ptr<NSError> error;
  EXPECT_FALSE(store->saveEvent(beyond, EKSpanThisEvent, true, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), EKErrorDateOutOfRange);
}

TEST(EKEventStore, OrdersByStartThenFileThenPositionAndReadsParticipants) {
  CalendarEnvironment env;
  // a1, a2 and b1 share this start, so only the file name and the place in the file can order
  // them. b.ics is written before a.ics, and late stands first in its file, so neither the order
  // of writing nor the place alone gives the expected list.
  const std::string at9 = "DTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\n";
  env.writeCalendar("b.ics", "B", "BEGIN:VEVENT\r\nUID:b1\r\n" + at9 + "SUMMARY:b1\r\nEND:VEVENT\r\n");
  env.writeCalendar("a.ics", "A",
                    "BEGIN:VEVENT\r\nUID:late\r\nDTSTART:20260302T110000Z\r\nSUMMARY:late\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:a1\r\n" + at9 +
                        "SUMMARY:a1\r\nORGANIZER;CN=Ada Lovelace:mailto:ada@example.com\r\nEND:VEVENT\r\n"
                        "BEGIN:VEVENT\r\nUID:a2\r\n" + at9 +
                        "SUMMARY:a2\r\nORGANIZER:mailto:anon@example.com\r\nLOCATION:Room 1\r\n"
                        "DESCRIPTION:Line one\\nline two\r\nEND:VEVENT\r\n");
  auto store = std::make_shared<EKEventStore>();
  auto events = store->eventsMatchingPredicate(
      store->predicateForEventsWithStartDate(utc("2026-03-02T00:00Z"), utc("2026-03-03T00:00Z"), std::nullopt));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0]->title(), "a1");
  EXPECT_EQ(events[1]->title(), "a2");
  EXPECT_EQ(events[2]->title(), "b1");
  EXPECT_EQ(events[3]->title(), "late");
  ASSERT_TRUE(events[0]->organizer());
  EXPECT_EQ(events[0]->organizer()->name(), "Ada Lovelace");
  ASSERT_TRUE(events[1]->organizer());
  EXPECT_FALSE(events[1]->organizer()->name());
  EXPECT_EQ(events[1]->notes(), "Line one\nline two");
  EXPECT_EQ(events[1]->location(), "Room 1");
  EXPECT_FALSE(events[2]->organizer());
  EXPECT_FALSE(events[2]->notes());
  EXPECT_EQ(events[0]->calendar()->title(), "A");

  // A list of calendars narrows the search.
  auto calendars = store->calendarsForEntityType(EKEntityTypeEvent);
  ASSERT_EQ(calendars.size(), 2u);
  auto onlyB = store->eventsMatchingPredicate(store->predicateForEventsWithStartDate(
      utc("2026-03-02T00:00Z"), utc("2026-03-03T00:00Z"), std::vector{calendars[1]}));
  ASSERT_EQ(onlyB.size(), 1u);
  EXPECT_EQ(onlyB[0]->title(), "b1");
}

TEST(EKEventStore, SavesIntoTheDefaultCalendarAndReadsTheEventBack) {
  CalendarEnvironment env;
  std::filesystem::remove_all(env.calendars);  // the store makes its folder
  auto store = std::make_shared<EKEventStore>();
  auto calendar = store->defaultCalendarForNewEvents();
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->title(), "Calendar");

  auto event = EKEvent::eventWithEventStore(store);
  event->setTitle("Planning");
  // Comma, semicolon and backslash must be escaped in iCalendar text, while the quote, colon and
  // percent sign stand for themselves. The value read back below has to be equal character by
  // character.
  event->setNotes("Agenda: \"all\", 100%; \\ done");
  event->setStartDate(utc("2026-03-02T09:00:00Z"));
  event->setEndDate(utc("2026-03-02T10:00:00Z"));
  event->setCalendar(calendar);
  std::shared_ptr<NSError> error;
  ASSERT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, &error)) << error->description();
  ASSERT_TRUE(event->eventIdentifier());
  EXPECT_TRUE(std::filesystem::exists(env.calendars + "/Calendar.ics"));

  auto again = std::make_shared<EKEventStore>();
  auto events = again->eventsMatchingPredicate(
      again->predicateForEventsWithStartDate(utc("2026-03-02T00:00Z"), utc("2026-03-03T00:00Z"), std::nullopt));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->title(), "Planning");
  EXPECT_EQ(events[0]->notes(), "Agenda: \"all\", 100%; \\ done");
  EXPECT_EQ(events[0]->startDate(), utc("2026-03-02T09:00:00Z"));
  EXPECT_EQ(events[0]->endDate(), utc("2026-03-02T10:00:00Z"));
  EXPECT_EQ(events[0]->eventIdentifier(), event->eventIdentifier());
  EXPECT_EQ(events[0]->calendar()->title(), "Calendar");
  EXPECT_NE(readAll(env.calendars + "/Calendar.ics").find("DTSTAMP:"), std::string::npos);
}

TEST(EKEventStore, KeepsUncommittedSavesUntilCommit) {
  CalendarEnvironment env;
  auto store = std::make_shared<EKEventStore>();
  for (const char* title : {"one", "two"}) {
    auto event = EKEvent::eventWithEventStore(store);
    event->setTitle(title);
    event->setStartDate(utc("2026-03-02T09:00Z"));
    event->setEndDate(utc("2026-03-02T10:00Z"));
    event->setCalendar(store->defaultCalendarForNewEvents());
    // With false as the third argument the event waits in the store. The search after the loop
    // finds nothing although both saves succeeded; commit then writes the two, and as they start
    // at the same time they come back in the order in which they were saved.
    ASSERT_TRUE(store->saveEvent(event, EKSpanThisEvent, false, nullptr));
  }
  EXPECT_TRUE(eventsBetween(store, "2026-03-02T00:00Z", "2026-03-03T00:00Z").empty());
  ASSERT_TRUE(store->commit(nullptr));
  EXPECT_EQ(titles(eventsBetween(store, "2026-03-02T00:00Z", "2026-03-03T00:00Z")),
            (std::vector<std::string>{"one@2026-03-02T09:00:00Z", "two@2026-03-02T09:00:00Z"}));
  EXPECT_TRUE(store->commit(nullptr));  // nothing left to write
}

TEST(EKEventStore, PicksTheConfiguredDefaultCalendarElseTheFirst) {
  CalendarEnvironment env;
  env.writeCalendar("home.ics", "Home", "");
  env.writeCalendar("work.ics", "Work", "");
  auto store = std::make_shared<EKEventStore>();
  // Without a setting the first file by name decides, home.ics before work.ics. The configuration
  // file is written only after the store was made, and the same store must then answer Work, so
  // the setting cannot be read just once at construction.
  EXPECT_EQ(store->defaultCalendarForNewEvents()->title(), "Home");
  std::filesystem::create_directories(env.config + "/zrkeel");
  std::ofstream(env.config + "/zrkeel/calendar.conf") << "[Calendars]\nDefaultCalendar=Work\n";
  EXPECT_EQ(store->defaultCalendarForNewEvents()->title(), "Work");
}

TEST(EKEventStore, RefusesBadEventsWithAReason) {
  CalendarEnvironment env;
  auto store = std::make_shared<EKEventStore>();
  // The first three flags say which properties are set, and inverted moves the start to 11:00,
  // after the 10:00 end. A row has just one thing wrong with it, so the code it expects does not
  // depend on the order in which the store checks.
  struct Case {
    bool calendar, start, end, inverted;
    EKErrorCode code;
  };
  const Case cases[] = {
      {false, true, true, false, EKErrorNoCalendar},
      {true, false, true, false, EKErrorNoStartDate},
      {true, true, false, false, EKErrorNoEndDate},
      {true, true, true, true, EKErrorDatesInverted},
  };
  for (const Case& c : cases) {
    auto event = EKEvent::eventWithEventStore(store);
    event->setTitle("x");
    if (c.calendar) event->setCalendar(store->defaultCalendarForNewEvents());
    if (c.start) event->setStartDate(utc(c.inverted ? "2026-03-02T11:00Z" : "2026-03-02T09:00Z"));
    if (c.end) event->setEndDate(utc("2026-03-02T10:00Z"));
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(store->saveEvent(event, EKSpanThisEvent, true, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), c.code) << error->description();
    EXPECT_EQ(error->description().rfind("Error Domain=EKErrorDomain Code=", 0), 0u) << error->description();
  }
  // Neither asking for the default calendar nor a refused save may leave a file behind: the
  // calendar offered for these events is not yet on disk.
  EXPECT_TRUE(std::filesystem::is_empty(env.calendars));
}

TEST(EKEventStore, SkipsAnUnparseableFileAndNeverRewritesIt) {
  CalendarEnvironment env;
  // The file has the name the store gives to a calendar it makes itself, Calendar.ics, so a store
  // that fell back to creating one would overwrite what is there.
  const std::string garbage = "this is not a calendar\n\x01\x02 at all";
  std::ofstream(env.calendars + "/Calendar.ics", std::ios::binary) << garbage;
  auto store = std::make_shared<EKEventStore>();
  EXPECT_TRUE(store->calendarsForEntityType(EKEntityTypeEvent).empty());
  // The only file is unreadable: there is no default calendar to write to.
  EXPECT_FALSE(store->defaultCalendarForNewEvents());

  auto event = EKEvent::eventWithEventStore(store);
  event->setStartDate(utc("2026-03-02T09:00Z"));
  event->setEndDate(utc("2026-03-02T10:00Z"));
  event->setCalendar(std::make_shared<EKCalendar>("Calendar", env.calendars + "/Calendar.ics"));
  std::shared_ptr<NSError> error;
  EXPECT_FALSE(store->saveEvent(event, EKSpanThisEvent, true, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(readAll(env.calendars + "/Calendar.ics"), garbage);

  // A good calendar beside it still works.
  env.writeCalendar("good.ics", "Good",
                    "BEGIN:VEVENT\r\nUID:g\r\nDTSTART:20260302T090000Z\r\nSUMMARY:kept\r\nEND:VEVENT\r\n");
  EXPECT_EQ(titles(eventsBetween(store, "2026-03-02T00:00Z", "2026-03-03T00:00Z")),
            (std::vector<std::string>{"kept@2026-03-02T09:00:00Z"}));
  EXPECT_EQ(store->defaultCalendarForNewEvents()->title(), "Good");
}

// Files and items left out whole are told, with why: beyond the size limits (files of
// 512 MiB, items of 64 MiB; sparse here), or not a calendar. The rest is searched, and
// what is gone is no longer told.
TEST(EKEventStore, TellsWhatItLeftOutAndWhy) {
  CalendarEnvironment env;
  const std::string work = env.calendars + "/work";
  std::filesystem::create_directories(work);
  const std::string meeting = "BEGIN:VEVENT\r\nUID:m\r\nDTSTART:20260302T090000Z\r\nSUMMARY:kept\r\nEND:VEVENT\r\n";
  // An .ics file directly in the calendar folder is a whole calendar, while a subfolder is one
  // calendar with a file per item, and the two have different limits. item.ics, big.ics and
  // Huge.ics all hold the same meeting, so finding it once in the search below shows that the two
  // oversized files were left out.
  env.writeCalendar("item.ics", "", meeting, work);
  env.writeCalendar("big.ics", "", meeting, work);
  std::filesystem::resize_file(work + "/big.ics", std::uintmax_t{100} << 20);
  env.writeCalendar("Huge.ics", "Huge", meeting);
  std::filesystem::resize_file(env.calendars + "/Huge.ics", std::uintmax_t{600} << 20);
  std::ofstream(env.calendars + "/Broken.ics") << "not a calendar\n";
  std::ofstream(work + "/broken.ics") << "not a calendar either\n";

  auto store = std::make_shared<EKEventStore>();
  const std::vector<EKSkippedCalendarFile> expected = {
      {env.calendars + "/Broken.ics", "not an iCalendar calendar the store can read"},
      {env.calendars + "/Huge.ics", "larger than the 512 MiB a calendar file may have (600 MiB)"},
      {work + "/big.ics", "larger than the 64 MiB a calendar item may have (100 MiB)"},
      {work + "/broken.ics", "not an iCalendar calendar the store can read"},
  };
  EXPECT_EQ(titles(eventsBetween(store, "2026-03-02T00:00Z", "2026-03-03T00:00Z")),
            (std::vector<std::string>{"kept@2026-03-02T09:00:00Z"}));
  EXPECT_EQ(EKEventStore::skippedCalendarFilesInDirectory(env.calendars), expected);
  EXPECT_EQ(store->skippedCalendarFiles(), expected);
  const std::size_t reads = store->impl().filesRead;
  EXPECT_EQ(store->skippedCalendarFiles(), expected);
  EXPECT_EQ(store->impl().filesRead, reads);  // what was left out is not read again, unchanged

  std::filesystem::remove(work + "/big.ics");
  std::filesystem::remove(env.calendars + "/Huge.ics");
  std::filesystem::remove(env.calendars + "/Broken.ics");
  const std::vector<EKSkippedCalendarFile> rest = {expected.back()};
  EXPECT_EQ(store->skippedCalendarFiles(), rest);
  EXPECT_EQ(EKEventStore::skippedCalendarFilesInDirectory(env.calendars), rest);
  std::filesystem::remove(work + "/broken.ics");
  EXPECT_TRUE(store->skippedCalendarFiles().empty());
  EXPECT_TRUE(EKEventStore::skippedCalendarFilesInDirectory(env.calendars).empty());
}

// libical reads these in part: it drops or replaces what it cannot parse, so writing the
// calendar back would lose those lines.
TEST(EKEventStore, NeverRewritesAFileLibicalReadsOnlyInPart) {
  // head and event end without their closing lines: an entry below adds the text that libical
  // cannot take and then closes the components itself.
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
  const std::string event = "BEGIN:VEVENT\r\nUID:p\r\nDTSTART:20260302T090000Z\r\nSUMMARY:partly\r\n";
  struct File {
    std::string text;
    // False where the damage hits a time the event needs, so that the event is left out; true
    // where the event can still be understood and must be found.
    bool eventReadable;
  };
  const File files[] = {
      // A time that does not parse: the event is not read as some other time.
      {head + event + "DTEND:2026-03-02 10:00\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", false},
      {head + event + "A LINE WITHOUT A COLON\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", true},
      {head + event + "END:VEVENT\r\nEND:VCALENDAR\r\nnotes after the calendar\r\n", true},
      {"notes before the calendar\r\n" + head + event + "END:VEVENT\r\nEND:VCALENDAR\r\n", true},
  };
  // The same, large: such files are read event by event.
  const std::string filler = "BEGIN:VEVENT\r\nUID:l\r\nDTSTART:20200302T080000Z\r\nDESCRIPTION:" +
                             std::string(100 * 1024, 'x') + "\r\nEND:VEVENT\r\n";
  std::vector<File> all(std::begin(files), std::end(files));
  for (const File& f : files) {
    std::string large = f.text;
    // The filler goes right after the calendar's opening lines, which are searched for because the
    // last entry has text in front of them. Its 102400 characters of notes make the file large,
    // and its date in 2020 keeps it out of the period searched. The loop runs over files and not
    // over all, which grows here.
    large.insert(large.find(head) + head.size(), filler);
    all.push_back({large, f.eventReadable});
  }
  for (const auto& [text, eventReadable] : all) {
    CalendarEnvironment env;
    const std::string path = env.calendars + "/Partly.ics";
    std::ofstream(path, std::ios::binary) << text;
    auto store = std::make_shared<EKEventStore>();
    // What could be read is still found.
    EXPECT_EQ(titles(eventsBetween(store, "2026-03-02T00:00Z", "2026-03-03T00:00Z")),
              eventReadable ? std::vector<std::string>{"partly@2026-03-02T09:00:00Z"} : std::vector<std::string>{})
        << text.substr(0, 300);
    // New events go elsewhere.
    auto calendar = store->defaultCalendarForNewEvents();
    ASSERT_TRUE(calendar);
    EXPECT_NE(calendar->calendarIdentifier(), path) << text.substr(0, 300);

    auto added = EKEvent::eventWithEventStore(store);
    added->setStartDate(utc("2026-03-03T09:00Z"));
    added->setEndDate(utc("2026-03-03T10:00Z"));
    // The damaged file is still listed, since it can be searched. Aiming a save at it directly
    // must be refused and leave its bytes alone.
    added->setCalendar(store->calendarsForEntityType(EKEntityTypeEvent).at(0));
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(store->saveEvent(added, EKSpanThisEvent, true, &error)) << text.substr(0, 300);
    EXPECT_EQ(readAll(path), text);
  }

  // A byte-order mark is read and carries nothing: such a file is written to.
  CalendarEnvironment env;
  std::ofstream(env.calendars + "/Marked.ics", std::ios::binary) << "\xEF\xBB\xBF" + head + event +
                                                                       "END:VEVENT\r\nEND:VCALENDAR\r\n";
  auto store = std::make_shared<EKEventStore>();
  auto calendar = store->defaultCalendarForNewEvents();
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->title(), "Marked");
  auto added = EKEvent::eventWithEventStore(store);
  added->setTitle("added");
  added->setStartDate(utc("2026-03-02T11:00Z"));
  added->setEndDate(utc("2026-03-02T12:00Z"));
  added->setCalendar(calendar);
  ASSERT_TRUE(store->saveEvent(added, EKSpanThisEvent, true, nullptr));
  EXPECT_EQ(titles(eventsBetween(store, "2026-03-02T00:00Z", "2026-03-03T00:00Z")),
            (std::vector<std::string>{"partly@2026-03-02T09:00:00Z", "added@2026-03-02T11:00:00Z"}));
}

// Saves events into the store's default calendar; run as a child by the race test.
int saveMany(const char* prefix, int count) {
  // Stops at the first save that fails and reports it through the return value; ADD_FAILURE,
  // unlike the ASSERT macros, can be used in a function that is not void. The default calendar is
  // asked for again for each event, and each save is written at once, so 30 events mean 30
  // separate chances to collide with the other process.
  auto store = std::make_shared<EKEventStore>();
  for (int i = 0; i < count; ++i) {
    auto event = EKEvent::eventWithEventStore(store);
    event->setTitle(std::string(prefix) + std::to_string(i));
    event->setStartDate(utc("2026-03-02T09:00Z"));
    event->setEndDate(utc("2026-03-02T10:00Z"));
    event->setCalendar(store->defaultCalendarForNewEvents());
    std::shared_ptr<NSError> error;
    if (!store->saveEvent(event, EKSpanThisEvent, true, &error)) {
      ADD_FAILURE() << error->description();
      return 1;
    }
  }
  return 0;
}

TEST(EKEventStoreRaceChild, Saves) {
  if (!std::getenv("ZRKEEL_RACE_CHILD")) GTEST_SKIP() << "run by EKEventStore.ConcurrentSavesFromTwoProcessesKeepEveryEvent";
  EXPECT_EQ(saveMany("child-", 30), 0);
}

// Also when this process reaches the calendar through a symbolic link from a folder of
// its own, and the other writes the file in its folder.
TEST(EKEventStore, ConcurrentSavesFromTwoProcessesKeepEveryEvent) {
  for (bool throughLink : {false, true}) {
    CalendarEnvironment env;
    env.writeCalendar("shared.ics", "Shared", "");
    const std::string linked = env.file("linked");
    if (throughLink) {
      std::filesystem::create_directories(linked);
      std::filesystem::create_symlink(env.calendars + "/shared.ics", linked + "/shared.ics");
    }
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=EKEventStoreRaceChild.Saves";
    char* argv[] = {self.data(), filter.data(), nullptr};
    // Order matters here: the child copies the environment at the spawn, so the marker is set
    // before and removed after, and the calendar folder is switched to the linked one only once
    // the child has been started. The child thus writes in the real folder and this process
    // through the link.
    setenv("ZRKEEL_RACE_CHILD", "1", 1);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ), 0);
    unsetenv("ZRKEEL_RACE_CHILD");
    if (throughLink) setenv("ZRKEEL_CALENDAR_DIR", linked.c_str(), 1);
    EXPECT_EQ(saveMany("parent-", 30), 0);
    setenv("ZRKEEL_CALENDAR_DIR", env.calendars.c_str(), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto store = std::make_shared<EKEventStore>();
    std::set<std::string> seen;
    for (const auto& e : eventsBetween(store, "2026-03-02T00:00Z", "2026-03-03T00:00Z")) seen.insert(e.title);
    // Two times 30 distinct titles. A save that read the file before the other process wrote it
    // and replaced it afterwards would drop that event, and the set would be smaller than 60.
    EXPECT_EQ(seen.size(), 60u) << (throughLink ? "through a link" : "");
    EXPECT_TRUE(seen.count("parent-29") && seen.count("child-29"));
    // No temporary files are left behind.
    for (const auto& entry : std::filesystem::directory_iterator(env.calendars)) {
      EXPECT_EQ(entry.path().filename(), "shared.ics");
    }
    if (throughLink) {
      // Renaming a new file over the link would replace the link with a plain file and split the
      // calendar in two. The link must survive while the file it points to changes.
      EXPECT_TRUE(std::filesystem::is_symlink(linked + "/shared.ics"));
    }
  }
}

TEST(EKEventStore, PostsOneChangeForAnOutsideEditAndOneForItsOwnSave) {
  CalendarEnvironment env;
  auto store = std::make_shared<EKEventStore>();
  auto other = std::make_shared<EKEventStore>();  // same folder: sees the same changes
  // The counters are atomic because the observer may run on another thread than the one waiting
  // here. The address of observer serves as its identity for the removal at the end, and the
  // lambda refers to locals, so the removal has to come before they go away.
  std::atomic<int> mine{0}, anyStore{0};
  int observer = 0;
  NSNotificationCenter::defaultCenter().addObserver(
      &observer, [&](const std::shared_ptr<NSNotification>& n) {
        ++anyStore;
        if (n->object() == store) ++mine;
      }, EKEventStoreChangedNotification, nullptr);

  env.writeCalendar("outside.ics", "Outside",
                    "BEGIN:VEVENT\r\nUID:o\r\nDTSTART:20260302T090000Z\r\nSUMMARY:o\r\nEND:VEVENT\r\n");
  ASSERT_TRUE(waitUntil([&] { return mine == 1; }));
  // Waiting for the count to be reached would miss a surplus post arriving a moment later, so
  // pending folder events are worked off first and the count is checked again.
  drainFolderWatches();
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(anyStore, 2);  // once per store

  auto event = EKEvent::eventWithEventStore(store);
  event->setStartDate(utc("2026-03-02T09:00Z"));
  event->setEndDate(utc("2026-03-02T10:00Z"));
  event->setCalendar(store->defaultCalendarForNewEvents());
  ASSERT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, nullptr));
  EXPECT_EQ(mine, 2);  // posted by the save itself, before it returned
  // Two posts from the outside edit, one from the saving store and one from the other store make
  // four. The saving store must not take its own file for an outside edit as well, hence mine
  // stays at 2.
  ASSERT_TRUE(waitUntil([&] { return anyStore == 4; }));  // the other store notices the file
  drainFolderWatches();
  EXPECT_EQ(mine, 2);
  EXPECT_EQ(anyStore, 4);
  NSNotificationCenter::defaultCenter().removeObserver(&observer);
}

// Upper-case file names are calendars too, and a folder replaced under the store (moved
// away and made anew, or removed and made again) is still watched: each step is one
// change.
TEST(EKEventStore, PostsOneChangeForUpperCaseFilesAndForAReplacedFolder) {
  CalendarEnvironment env;
  auto store = std::make_shared<EKEventStore>();
  std::atomic<int> changes{0};
  int observer = 0;
  NSNotificationCenter::defaultCenter().addObserver(
      &observer, [&](const std::shared_ptr<NSNotification>&) { ++changes; }, EKEventStoreChangedNotification,
      store.get());
  int expected = 0;
  // Runs one change and expects the total to rise by exactly one: first it waits for the count,
  // then it drains the watches so that a surplus post would be seen. The lambda returns nothing,
  // as ASSERT_TRUE requires, and a failed assertion leaves the lambda only, so expected goes on
  // counting steps.
  auto step = [&](const char* what, const std::function<void()>& change) {
    SCOPED_TRACE(what);
    change();
    ++expected;
    ASSERT_TRUE(waitUntil([&] { return changes == expected; })) << changes;
    drainFolderWatches();
    EXPECT_EQ(changes, expected);
  };
  const std::string body = "BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20260302T090000Z\r\nSUMMARY:u\r\nEND:VEVENT\r\n";
  step("a new upper-case file", [&] { env.writeCalendar("WORK.ICS", "Work", body); });
  step("an edit of it", [&] { env.writeCalendar("WORK.ICS", "Work", body + body); });
  auto event = EKEvent::eventWithEventStore(store);
  event->setStartDate(utc("2026-03-02T09:00Z"));
  event->setEndDate(utc("2026-03-02T10:00Z"));
  event->setCalendar(store->defaultCalendarForNewEvents());
  ASSERT_EQ(event->calendar()->calendarIdentifier(), env.calendars + "/WORK.ICS");
  step("a save into it", [&] { ASSERT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, nullptr)); });
  // Moving the folder and making it anew are two operations on disk, and the later step that
  // removes, makes and fills it is more still, yet such a burst must count as one change. The step
  // after this one shows that the new folder is the one being watched, not the one moved away.
  step("the folder moved away and made anew", [&] {
    std::filesystem::rename(env.calendars, env.file("moved"));
    std::filesystem::create_directories(env.calendars);
  });
  step("a file in the new folder", [&] { env.writeCalendar("home.ics", "Home", body); });
  step("the folder removed and made again", [&] {
    std::filesystem::remove_all(env.calendars);
    std::filesystem::create_directories(env.calendars);
    env.writeCalendar("again.ics", "Again", body);
  });
  step("an edit in it", [&] { env.writeCalendar("again.ics", "Again", body + body); });
  NSNotificationCenter::defaultCenter().removeObserver(&observer);
}

// A save killed between writing its temporary file and renaming it leaves the file
// behind; the next save removes it, but never one that a live writer holds locked.
TEST(EKEventStore, ASaveRemovesTheTemporaryFilesOfDeadWriters) {
  CalendarEnvironment env;
  env.writeCalendar("Work.ics", "Work", "");
  // Both names have the shape of the store's temporaries for this file: a dot, the calendar's file
  // name, a dot and six characters. They differ in the lock taken below, so the lock decides which
  // one goes.
  const std::string orphan = env.calendars + "/.Work.ics.a1B2c3", live = env.calendars + "/.Work.ics.z9Y8x7";
  std::ofstream(orphan) << "BEGIN:VCALENDAR\r\n";
  std::ofstream(live) << "BEGIN:VCALENDAR\r\n";
  // flock locks belong to the open file and not to the process, so a second open of the same file
  // in this very process conflicts with the lock and can play the part of another writer.
  int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);  // through a descriptor of its own, as another process holds it
  auto store = std::make_shared<EKEventStore>();
  auto event = EKEvent::eventWithEventStore(store);
  event->setStartDate(utc("2026-03-02T09:00Z"));
  event->setEndDate(utc("2026-03-02T10:00Z"));
  event->setCalendar(store->defaultCalendarForNewEvents());
  ASSERT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, nullptr));
  EXPECT_FALSE(std::filesystem::exists(orphan));
  EXPECT_TRUE(std::filesystem::exists(live));
  ::close(held);
}

// Adds killed midway in a vdir calendar leave temporaries named after their own events:
// the store's first save into the folder removes every one nobody holds, and nothing
// else that is hidden there.
TEST(EKEventStore, AVdirSaveRemovesTheTemporaryItemsOfDeadWriters) {
  CalendarEnvironment env;
  const std::string work = env.calendars + "/work";
  std::filesystem::create_directories(work);
  std::ofstream(work + "/displayname") << "Work\n";
  // In a folder calendar the temporaries carry the names of other events, so they cannot be
  // derived from the event being saved. What marks them is their shape: a leading dot, a name
  // ending in .ics in either case, a dot and six letters or digits. .c3.ICS.000000 covers the
  // upper-case ending and digits alone.
  const std::string dead[] = {work + "/.a1@zrkeel.ics.a1B2c3", work + "/.b2@zrkeel.ics.Qw3rTy", work + "/.c3.ICS.000000"};
  // The first has the right shape and is spared by its lock alone. .notes.txt.a1B2c3 has a fitting
  // ending, but what stands before it is not the name of an .ics file.
  const std::string kept[] = {work + "/.d4@zrkeel.ics.z9Y8x7",  // a live writer's: locked
                              work + "/.e5@zrkeel.ics.tmp",     // not a name mkostemp makes
                              work + "/.vdirsyncer-state", work + "/.notes.txt.a1B2c3"};
  for (const std::string& path : dead) std::ofstream(path) << "BEGIN:VCALENDAR\r\n";
  for (const std::string& path : kept) std::ofstream(path) << "BEGIN:VCALENDAR\r\n";
  int held = ::open(kept[0].c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto store = std::make_shared<EKEventStore>();
  auto event = EKEvent::eventWithEventStore(store);
  event->setStartDate(utc("2026-03-02T09:00Z"));
  event->setEndDate(utc("2026-03-02T10:00Z"));
  event->setCalendar(store->defaultCalendarForNewEvents());
  ASSERT_EQ(event->calendar()->calendarIdentifier(), work);
  ASSERT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, nullptr));
  for (const std::string& path : dead) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
  ::close(held);
}

// Titles and notes come back exactly as they were added, empty ones included, and an
// empty text does not keep later events out of its calendar.
TEST(EKEventStore, KeepsAddedTextsExactlyAndRefusesWhatAFileCannotHold) {
  CalendarEnvironment env;
  auto store = std::make_shared<EKEventStore>();
  // The samples cover an empty value, leading spaces that could be taken for a folded line,
  // characters that need escaping, line breaks inside and at the end, and characters of two and
  // three bytes in UTF-8.
  const std::string kept[] = {"", "  two leading spaces", "semi;comma,back\\slash", "line\nbreak\n", "caf\xC3\xA9 \xE2\x82\xAC"};
  std::vector<std::string> starts;
  int hour = 0;
  for (const std::string& text : kept) {
    auto event = EKEvent::eventWithEventStore(store);
    event->setTitle(text);
    event->setNotes(text);
    event->setLocation(text);
    event->setCalendar(store->defaultCalendarForNewEvents());
    ASSERT_TRUE(event->calendar());
    // Once the first event with its empty texts has been saved, the same file must still be the
    // default calendar. Were the empty properties taken for damage, the store would offer another
    // calendar here.
    EXPECT_EQ(event->calendar()->calendarIdentifier(), env.calendars + "/Calendar.ics");
    event->setStartDate(utc("2026-03-02T00:00Z") + std::chrono::hours(hour));
    // hour goes up here, after its use for the start, so the events lie one hour apart, from 00:00
    // to 04:00. The search returns them by start, so index i of the result is index i of kept.
    event->setEndDate(utc("2026-03-02T00:30Z") + std::chrono::hours(hour++));
    std::shared_ptr<NSError> error;
    EXPECT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, &error)) << (error ? error->description() : "");
  }
  auto read = store->eventsMatchingPredicate(
      store->predicateForEventsWithStartDate(utc("2026-03-02T00:00Z"), utc("2026-03-03T00:00Z"), std::nullopt));
  ASSERT_EQ(read.size(), std::size(kept));
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i]->title(), kept[i]) << i;
    EXPECT_EQ(read[i]->notes(), kept[i]) << i;
    EXPECT_EQ(read[i]->location(), kept[i]) << i;
  }
  const std::string before = readAll(env.calendars + "/Calendar.ics");
  // The length 7 is needed: a string built from the literal alone would end at the zero byte and
  // hold just nul, a text without anything to refuse.
  for (const std::string& text : {std::string("carriage\rreturn"), std::string("nul\0cut", 7)}) {
    auto event = EKEvent::eventWithEventStore(store);
    event->setTitle("fine");
    event->setNotes(text);
    event->setCalendar(store->defaultCalendarForNewEvents());
    event->setStartDate(utc("2026-03-02T20:00Z"));
    event->setEndDate(utc("2026-03-02T21:00Z"));
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(store->saveEvent(event, EKSpanThisEvent, true, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), EKErrorTextNotStorable);
  }
  EXPECT_EQ(readAll(env.calendars + "/Calendar.ics"), before);
}

// Web calendars export empty properties (LOCATION:): such a file is whole, is written
// to, and keeps every line as it was.
TEST(EKEventStore, WritesToAnExportWithEmptyPropertiesAndKeepsItsLines) {
  CalendarEnvironment env;
  const std::string exported = calendarText("Exported",
                                            "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20260302T090000Z\r\nSUMMARY:Lunch\r\n"
                                            "LOCATION:\r\nDESCRIPTION;LANGUAGE=en:\r\nX-OWN-THING:kept\r\nEND:VEVENT\r\n");
  std::ofstream(env.calendars + "/Exported.ics", std::ios::binary) << exported;
  auto store = std::make_shared<EKEventStore>();
  auto calendar = store->defaultCalendarForNewEvents();
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->calendarIdentifier(), env.calendars + "/Exported.ics");
  auto event = EKEvent::eventWithEventStore(store);
  event->setTitle("Added");
  event->setCalendar(calendar);
  event->setStartDate(utc("2026-03-02T11:00Z"));
  event->setEndDate(utc("2026-03-02T12:00Z"));
  std::shared_ptr<NSError> error;
  ASSERT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, &error)) << error->description();
  const std::string now = readAll(env.calendars + "/Exported.ics");
  // The new event goes in before the calendar's closing line. Everything up to that line, the
  // original without its last 15 bytes, must therefore open the new file unchanged, the empty
  // properties and X-OWN-THING included.
  const std::string tail = "END:VCALENDAR\r\n";
  EXPECT_EQ(now.substr(0, exported.size() - tail.size()), exported.substr(0, exported.size() - tail.size()));
  EXPECT_TRUE(now.ends_with("END:VEVENT\r\n" + tail));
  auto read = store->eventsMatchingPredicate(
      store->predicateForEventsWithStartDate(utc("2026-03-02T00:00Z"), utc("2026-03-03T00:00Z"), std::nullopt));
  ASSERT_EQ(read.size(), 2u);
  // An empty property reads as an empty text. A property that is missing reads as no value, as the
  // ordering test checks for notes.
  EXPECT_EQ(read[0]->location(), "");
  EXPECT_EQ(read[0]->notes(), "");
  EXPECT_EQ(read[1]->title(), "Added");
}

// A time that does not parse is not read as some other date: the event is left out, and
// its file is never written to.
TEST(EKEventStore, SkipsAnEventWhoseTimeDoesNotParse) {
  CalendarEnvironment env;
  // bad has a start that is no date. good has a readable start but an EXDATE on February 30, and
  // is left out as well. fine shows that the rest of the file is still searched.
  const std::string text = calendarText("Odd",
                                        "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:2027031X\r\nSUMMARY:Bad\r\nEND:VEVENT\r\n"
                                        "BEGIN:VEVENT\r\nUID:good\r\nDTSTART:20270302T090000Z\r\nSUMMARY:Good\r\n"
                                        "EXDATE:20270230T090000Z\r\nEND:VEVENT\r\n"
                                        "BEGIN:VEVENT\r\nUID:fine\r\nDTSTART:20270303T090000Z\r\nSUMMARY:Fine\r\nEND:VEVENT\r\n");
  std::ofstream(env.calendars + "/Odd.ics", std::ios::binary) << text;
  auto store = std::make_shared<EKEventStore>();
  EXPECT_EQ(titles(eventsBetween(store, "2027-01-01T00:00Z", "2028-01-01T00:00Z")),
            (std::vector<std::string>{"Fine@2027-03-03T09:00:00Z"}));  // February 30 does not exist either
  auto calendar = store->defaultCalendarForNewEvents();
  ASSERT_TRUE(calendar);
  EXPECT_NE(calendar->calendarIdentifier(), env.calendars + "/Odd.ics");
  auto event = EKEvent::eventWithEventStore(store);
  event->setCalendar(store->calendarsForEntityType(EKEntityTypeEvent).at(0));
  event->setStartDate(utc("2027-03-02T11:00Z"));
  event->setEndDate(utc("2027-03-02T12:00Z"));
  EXPECT_FALSE(store->saveEvent(event, EKSpanThisEvent, true, nullptr));
  EXPECT_EQ(readAll(env.calendars + "/Odd.ics"), text);
}

// One unfolded line of 20 MB (notes pasted whole): read in time linear in its size. The
// bound only guards against a hang; the line took about 50 s before it was folded.
TEST(EKEventStore, ReadsAVeryLongLineWithoutStalling) {
  CalendarEnvironment env;
  std::string notes(20'000'000, 'x');
  notes += " m1-2-3";
  env.writeCalendar("long.ics", "Long",
                    "BEGIN:VEVENT\r\nUID:long\r\nDTSTART:20260302T090000Z\r\nSUMMARY:Long\r\nDESCRIPTION:" + notes +
                        "\r\nEND:VEVENT\r\n");
  auto store = std::make_shared<EKEventStore>();
  auto began = std::chrono::steady_clock::now();
  auto read = store->eventsMatchingPredicate(
      store->predicateForEventsWithStartDate(utc("2026-03-02T00:00Z"), utc("2026-03-03T00:00Z"), std::nullopt));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->notes(), notes);
}

// A small file of rules that never match: each cost libical seconds at every search.
// The bound only guards against a stall (thirty such events took about a minute).
TEST(EKEventStore, SearchesPastRulesThatNeverMatchWithoutStalling) {
  CalendarEnvironment env;
  std::string body;
  for (int i = 0; i < 30; ++i) {
    // The first Monday of a month falls on the 1st to 7th and the last Friday on the 22nd or
    // later, so neither can be the 13th: a search that just follows the rule runs on without
    // finding anything.
    body += "BEGIN:VEVENT\r\nUID:never" + std::to_string(i) + "\r\nDTSTART:20270101T100000Z\r\nSUMMARY:Never\r\n"
            "RRULE:FREQ=MONTHLY;BYDAY=1MO,-1FR;BYMONTHDAY=13\r\nEND:VEVENT\r\n";
  }
  // This rule differs little, but a Friday the 13th does occur, in 2027 once, in August. Giving up
  // on fruitless rules must not give up on those that match rarely.
  body += "BEGIN:VEVENT\r\nUID:friday\r\nDTSTART:20270101T100000Z\r\nSUMMARY:Friday\r\n"
          "RRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13\r\nEND:VEVENT\r\n";
  env.writeCalendar("never.ics", "Never", body);
  auto store = std::make_shared<EKEventStore>();
  auto began = std::chrono::steady_clock::now();
  auto found = eventsBetween(store, "2027-01-02T00:00Z", "2028-01-01T00:00Z");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
  EXPECT_EQ(titles(found), (std::vector<std::string>{"Friday@2027-08-13T10:00:00Z"}));
  // DTSTART itself is still the first occurrence of each.
  EXPECT_EQ(eventsBetween(store, "2027-01-01T00:00Z", "2027-01-02T00:00Z").size(), 31u);
}

// Open-ended rules of seconds, minutes and hours from long ago are followed from the
// period, not from their start (the step limit would end them decades early).
TEST(EKEventStore, FindsSubDailyOccurrencesOfOldOpenEndedRules) {
  CalendarEnvironment env;
  // Counted from 1990-01-01, the period lies 13209 days on, more than 1.1 billion steps of the
  // secondly rule. The starts of M and H, 15 seconds and 30 minutes past midnight, put one
  // occurrence of each into the 18 seconds searched below.
  env.writeCalendar("often.ics", "",
                    "BEGIN:VEVENT\r\nUID:s\r\nDTSTART:19900101T000000Z\r\nSUMMARY:S\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:m\r\nDTSTART:19900101T000015Z\r\nSUMMARY:M\r\nRRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:h\r\nDTSTART:19900101T003000Z\r\nSUMMARY:H\r\nRRULE:FREQ=HOURLY\r\nEND:VEVENT\r\n");
  auto store = std::make_shared<EKEventStore>();
  EXPECT_EQ(titles(eventsBetween(store, "2026-03-02T10:29:58Z", "2026-03-02T10:30:16Z")),
            (std::vector<std::string>{"S@2026-03-02T10:29:58Z", "S@2026-03-02T10:29:59Z", "S@2026-03-02T10:30:00Z",
                                      "H@2026-03-02T10:30:00Z", "S@2026-03-02T10:30:01Z", "S@2026-03-02T10:30:02Z",
                                      "S@2026-03-02T10:30:03Z", "S@2026-03-02T10:30:04Z", "S@2026-03-02T10:30:05Z",
                                      "S@2026-03-02T10:30:06Z", "S@2026-03-02T10:30:07Z", "S@2026-03-02T10:30:08Z",
                                      "S@2026-03-02T10:30:09Z", "S@2026-03-02T10:30:10Z", "S@2026-03-02T10:30:11Z",
                                      "S@2026-03-02T10:30:12Z", "S@2026-03-02T10:30:13Z", "S@2026-03-02T10:30:14Z",
                                      "S@2026-03-02T10:30:15Z", "M@2026-03-02T10:30:15Z"}));  // ties: file order
  // Steps of more than one unit too (the expected times are python3's dateutil.rrule).
  env.writeCalendar("steps.ics", "",
                    "BEGIN:VEVENT\r\nUID:7s\r\nDTSTART:19900101T000003Z\r\nSUMMARY:Seven\r\n"
                    "RRULE:FREQ=SECONDLY;INTERVAL=7\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:3d\r\nDTSTART:19900101T090000Z\r\nSUMMARY:Third\r\n"
                    "RRULE:FREQ=DAILY;INTERVAL=3\r\nEND:VEVENT\r\n");
  std::filesystem::remove(env.calendars + "/often.ics");
  // Steps followed from a later point must keep the phase of DTSTART. From 1990-01-01T00:00:03Z to
  // 2026-03-02T10:30:03Z there are 1141295400 seconds, exactly 163042200 steps of 7, so 10:30:03
  // is an occurrence and the next ones follow at 10, 17 and 24 seconds.
  EXPECT_EQ(titles(eventsBetween(store, "2026-03-02T10:30:00Z", "2026-03-02T10:30:30Z")),
            (std::vector<std::string>{"Seven@2026-03-02T10:30:03Z", "Seven@2026-03-02T10:30:10Z",
                                      "Seven@2026-03-02T10:30:17Z", "Seven@2026-03-02T10:30:24Z"}));
  std::vector<std::string> third;
  for (const auto& e : eventsBetween(store, "2026-03-01T00:00Z", "2026-03-10T00:00Z")) {
    // The seven-second series has over 110000 occurrences in these nine days, so just the other
    // title is kept. March 2 is 13209 days after DTSTART, 4403 steps of three days.
    if (e.title == "Third") third.push_back(e.start);
  }
  EXPECT_EQ(third, (std::vector<std::string>{"2026-03-02T09:00:00Z", "2026-03-05T09:00:00Z", "2026-03-08T09:00:00Z"}));
}

// A search busy expanding a long series holds no lock that a save needs: the save, begun
// once the search is under way, is done before the search is.
TEST(EKEventStore, ASearchNeverHoldsUpASave) {
  CalendarEnvironment env;
  // BYSECOND=0,30 leaves two occurrences a minute, about 259200 in the 90 days searched. The work
  // has to last well beyond a save, since the check at the end asks whether the search was still
  // running when the save returned.
  env.writeCalendar("busy.ics", "Busy",
                    "BEGIN:VEVENT\r\nUID:s\r\nDTSTART;TZID=Europe/Berlin:20260101T000000\r\nSUMMARY:S\r\n"
                    "RRULE:FREQ=SECONDLY;BYSECOND=0,30\r\nEND:VEVENT\r\n");
  env.writeCalendar("other.ics", "Other", "");
  auto store = std::make_shared<EKEventStore>();
  auto calendars = store->calendarsForEntityType(EKEntityTypeEvent);
  ASSERT_EQ(calendars.size(), 2u);
  std::atomic<bool> searching{false}, searched{false};
  std::thread search([&] {
    searching = true;
    auto found = store->eventsMatchingPredicate(
        store->predicateForEventsWithStartDate(utc("2026-01-01T00:00Z"), utc("2026-04-01T00:00Z"), std::nullopt));
    searched = true;
    EXPECT_FALSE(found.empty());
  });
  ASSERT_TRUE(waitUntil([&] { return searching.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto event = EKEvent::eventWithEventStore(store);
  event->setCalendar(calendars[1]);
  event->setStartDate(utc("2026-03-02T09:00Z"));
  event->setEndDate(utc("2026-03-02T10:00Z"));
  std::shared_ptr<NSError> error;
  EXPECT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, &error));
  // Read before the join, since afterwards searched would be true whatever happened. The test
  // fails if the search ended first, even if the save was merely slow.
  EXPECT_FALSE(searched.load()) << "the save waited for the search";
  search.join();
}

// RECURRENCE-ID;RANGE=THISANDFUTURE changes that occurrence and every later one: the
// later ones take the override's texts and length and move as its start moved.
TEST(EKEventStore, AThisAndFutureOverrideChangesEveryLaterOccurrence) {
  CalendarEnvironment env;
  env.writeCalendar("series.ics", "",
                    "BEGIN:VEVENT\r\nUID:w\r\nDTSTART:20260302T100000Z\r\nDTEND:20260302T110000Z\r\nSUMMARY:Weekly\r\n"
                    "RRULE:FREQ=WEEKLY;COUNT=5\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:w\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20260316T100000Z\r\n"
                    "DTSTART:20260316T110000Z\r\nDTEND:20260316T113000Z\r\nSUMMARY:Later\r\nEND:VEVENT\r\n");
  auto store = std::make_shared<EKEventStore>();
  auto all = eventsBetween(store, "2026-03-01T00:00Z", "2026-04-01T00:00Z");
  // The override moves its occurrence from 10:00 to 11:00 and shortens it from 60 to 30 minutes.
  // The same shift and length hold for March 23 and 30, while the first two weeks stay as they
  // were.
  EXPECT_EQ(titles(all), (std::vector<std::string>{"Weekly@2026-03-02T10:00:00Z", "Weekly@2026-03-09T10:00:00Z",
                                                   "Later@2026-03-16T11:00:00Z", "Later@2026-03-23T11:00:00Z",
                                                   "Later@2026-03-30T11:00:00Z"}));
  ASSERT_EQ(all.size(), 5u);
  // For the search below: unmoved, the occurrence of March 23 would run from 10:00 to 11:00 and
  // miss a period starting at 11:15. A search that picked occurrences by their original times
  // would leave it out.
  EXPECT_EQ(all[4].end, "2026-03-30T11:30:00Z");
  // A period that only the moved occurrence reaches into.
  EXPECT_EQ(titles(eventsBetween(store, "2026-03-23T11:15Z", "2026-03-23T12:00Z")),
            (std::vector<std::string>{"Later@2026-03-23T11:00:00Z"}));
}

// A store that has searched before answers as a new one does: after its file changed,
// for a period it has not searched, and for one it searched before.
TEST(EKEventStore, ARepeatedSearchAnswersAsAFirstSearchDoes) {
  CalendarEnvironment env;
  useZone("UTC");
  // Builds a file with several things a store could remember wrongly: a series with a removed
  // date, an override that moves everything from April 6 on, and a floating series placed by the
  // local zone. Rule and title come from the step, so a step can change the file.
  auto series = [](const char* rule, const char* title) {
    return std::string("BEGIN:VEVENT\r\nUID:weekly\r\nDTSTART:20260302T100000Z\r\nDTEND:20260302T103000Z\r\n") +
           "SUMMARY:" + title + "\r\nRRULE:" + rule + "\r\nEXDATE:20260316T100000Z\r\nEND:VEVENT\r\n" +
           "BEGIN:VEVENT\r\nUID:weekly\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20260406T100000Z\r\n" +
           "DTSTART:20260406T140000Z\r\nDTEND:20260406T150000Z\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n" +
           "BEGIN:VEVENT\r\nUID:floating\r\nDTSTART:20260301T090000\r\nDTEND:20260301T091500\r\n" +
           "SUMMARY:Local\r\nRRULE:FREQ=DAILY;COUNT=60\r\nEND:VEVENT\r\n";
  };
  struct Step {
    const char* what;
    const char* rule;  // written before the search when it differs from the last
    const char* title;
    const char *from, *to;
  };
  // With COUNT=10 the series runs to May 4 and April 6 is its sixth occurrence, so the periods
  // fall before, after and across the point where the override begins. With COUNT=3 it ends on
  // March 16, which is the removed date, leaving March 2 and 9; a store still using the old rule
  // would show March 23 and 30 as well.
  const Step steps[] = {
      {"first search", "FREQ=WEEKLY;COUNT=10", "Weekly", "2026-03-01T00:00Z", "2026-04-01T00:00Z"},
      {"same period again", "FREQ=WEEKLY;COUNT=10", "Weekly", "2026-03-01T00:00Z", "2026-04-01T00:00Z"},
      {"a later period", "FREQ=WEEKLY;COUNT=10", "Weekly", "2026-04-01T00:00Z", "2026-06-01T00:00Z"},
      {"an overlapping period", "FREQ=WEEKLY;COUNT=10", "Weekly", "2026-03-20T00:00Z", "2026-04-20T00:00Z"},
      {"the first period again", "FREQ=WEEKLY;COUNT=10", "Weekly", "2026-03-01T00:00Z", "2026-04-01T00:00Z"},
      {"the rule changed", "FREQ=WEEKLY;COUNT=3", "Weekly", "2026-03-01T00:00Z", "2026-04-01T00:00Z"},
      {"the title changed", "FREQ=WEEKLY;COUNT=3", "Renamed", "2026-03-01T00:00Z", "2026-04-01T00:00Z"},
      {"open-ended", "FREQ=WEEKLY", "Renamed", "2026-03-01T00:00Z", "2026-04-01T00:00Z"},
      {"a later period of it", "FREQ=WEEKLY", "Renamed", "2026-05-01T00:00Z", "2026-05-20T00:00Z"},
  };
  auto store = std::make_shared<EKEventStore>();
  std::string written;
  for (const Step& step : steps) {
    std::string body = series(step.rule, step.title);
    if (body != written) {
      // Each change changes the size: the store sees a new file whatever the clock says.
      env.writeCalendar("team.ics", "", body);
      written = body;
    }
    auto again = eventsBetween(store, step.from, step.to);
    auto first = eventsBetween(std::make_shared<EKEventStore>(), step.from, step.to);
    EXPECT_FALSE(first.empty()) << step.what;
    EXPECT_EQ(titles(again), titles(first)) << step.what;
    // titles leaves out the ends, so these are compared by themselves; a length remembered from
    // the wrong event would show here.
    std::vector<std::string> ends, firstEnds;
    for (const auto& e : again) ends.push_back(e.end);
    for (const auto& e : first) firstEnds.push_back(e.end);
    EXPECT_EQ(ends, firstEnds) << step.what;
  }
}

// Large files keep what a search found in start order and a repeated search merges
// them: ties on the start still go by file, then by place in the file, also for a
// series that finds too many occurrences to keep and for a small file beside them.
TEST(EKEventStore, ARepeatedSearchOfLargeFilesKeepsTheStoreOrder) {
  CalendarEnvironment env;
  useZone("UTC");
  const std::time_t march = 1772323200;  // 2026-03-01T00:00:00Z
  struct Expected {
    std::time_t start;
    int file;
    int position;
    std::string title;
  };
  std::vector<Expected> expected;
  auto stamp = [](std::time_t t) {
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", std::gmtime(&t));
    return std::string(text);
  };
  // Does two things that must agree: it notes the expected occurrence and returns the text of the
  // event. The position passed in has to be the event's actual place in the file.
  auto single = [&](int file, int position, std::time_t start, const std::string& title) {
    expected.push_back({start, file, position, title});
    return "BEGIN:VEVENT\r\nUID:" + title + "\r\nDTSTART:" + stamp(start) + "\r\nDTEND:" + stamp(start + 600) +
           "\r\nSUMMARY:" + title + "\r\nLOCATION:Room of " + title + " on the floor\r\nEND:VEVENT\r\n";
  };
  const char* names[] = {"a.ics", "b.ics", "c.ics"};
  for (int f = 0; f < 2; ++f) {
    std::string body;
    for (int i = 0; i < 300; ++i) {
      // 7 and 100 have no common factor, so a run of 100 events fills the hours 0 to 99 once each,
      // and 300 events put three on each hour: i = 0, 100 and 200 all start at hour 0. Starts thus
      // jump about within a file, and tie both inside it and between the two files.
      body += single(f, i, march + static_cast<std::time_t>((i * 7) % 100) * 3600, names[f] + std::to_string(i));
    }
    // Every half hour of March: more than a file keeps of one series.
    const std::string often = std::string(names[f]) + "-often";
    body += "BEGIN:VEVENT\r\nUID:" + often + "\r\nDTSTART:" + stamp(march) + "\r\nDTEND:" + stamp(march + 600) +
            "\r\nSUMMARY:" + often + "\r\nRRULE:FREQ=MINUTELY;INTERVAL=30\r\nEND:VEVENT\r\n";
    // 31 days of 48 half hours make 1488 occurrences, at position 300, right after the 300 single
    // events.
    for (std::time_t t = march; t < march + 31 * 86400; t += 1800) expected.push_back({t, f, 300, often});
    const std::string weekly = std::string(names[f]) + "-weekly";
    body += "BEGIN:VEVENT\r\nUID:" + weekly + "\r\nDTSTART:" + stamp(march + 3600) + "\r\nDTEND:" +
            stamp(march + 7200) + "\r\nSUMMARY:" + weekly + "\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
    for (std::time_t t = march + 3600; t < march + 31 * 86400; t += 7 * 86400) expected.push_back({t, f, 301, weekly});
    env.writeCalendar(names[f], names[f], body);
  }
  // The small file has its later event first. Which of the two single calls runs first is not
  // fixed by the language, and need not be, since expected is sorted by the numbers passed in.
  env.writeCalendar("c.ics", "c", single(2, 0, march + 5 * 3600, "c0") + single(2, 1, march, "c1"));
  std::stable_sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
    return std::tie(a.start, a.file, a.position) < std::tie(b.start, b.file, b.position);
  });
  std::vector<std::string> wanted;
  for (const auto& e : expected) {
    wanted.push_back(e.title + "@" + NSDateISO8601String(NSDateWithTimeIntervalSince1970(static_cast<double>(e.start)), true));
  }

  auto store = std::make_shared<EKEventStore>();
  // What the first search leaves behind in the store may serve the next ones. The three must give
  // the same 3588 occurrences: 1793 from each large file and two from the small one.
  for (const char* search : {"first", "repeated", "repeated again"}) {
    EXPECT_EQ(titles(eventsBetween(store, "2026-03-01T00:00Z", "2026-04-01T00:00Z")), wanted) << search;
  }
  // The details a repeated search shows are the events' own.
  auto events = store->eventsMatchingPredicate(
      store->predicateForEventsWithStartDate(utc("2026-03-01T00:00Z"), utc("2026-04-01T00:00Z"), std::nullopt));
  ASSERT_EQ(events.size(), wanted.size());
  for (const auto& event : events) {
    const std::string title = event->title().value_or("?");
    // Single events are named after their file and number, such as a.ics12, and hold no hyphen;
    // the two series of a file do. For a single event the first five characters are the calendar's
    // name, except in c.ics, whose calendar is just c.
    if (title.find('-') != std::string::npos) continue;  // the series
    EXPECT_EQ(event->location(), "Room of " + title + " on the floor");
    EXPECT_EQ(event->calendar()->title(), title.substr(0, 1) == "c" ? "c" : title.substr(0, 5));
  }
}

}  // namespace

namespace {

// A file reads the same whatever the order of its parts: a zone after the events that use
// it, an override before its series, and a file that holds a second (empty) calendar
// besides. Small files are read as one tree, large ones event by event (but for the
// one of two calendars).
TEST(EKEventStore, ReadsAFileAlikeWhateverTheOrderOfItsPartsAndItsSize) {
  CalendarEnvironment env;
  useZone("UTC");
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:Plus Three\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  // The alarm inside has a DESCRIPTION and an END line of its own. A reader that takes events out
  // one by one has to pass over them to find the event's real end.
  const std::string series =
      "BEGIN:VEVENT\r\nUID:s\r\nDTSTART;TZID=Plus Three:20260302T120000\r\nDURATION:PT1H\r\n"
      "SUMMARY:Series\r\nRRULE:FREQ=DAILY;COUNT=3\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
      "TRIGGER:-PT5M\r\nDESCRIPTION:Alarm text\r\nEND:VALARM\r\nEND:VEVENT\r\n";
  // Names the second day's occurrence, 12:00 in a zone three hours ahead, and moves it to 15:00,
  // which is 12:00Z on March 3 in the expected list. Both times need the zone, even where it
  // stands at the end of the file.
  const std::string moved =
      "BEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID;TZID=Plus Three:20260303T120000\r\n"
      "DTSTART;TZID=Plus Three:20260303T150000\r\nDURATION:PT1H\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n";
  const std::string single = "BEGIN:VEVENT\r\nUID:o\r\nDTSTART:20260302T080000Z\r\nSUMMARY: Spaced\r\nEND:VEVENT\r\n";
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
  const std::string tail = "END:VCALENDAR\r\n";
  const std::vector<std::string> expected = {" Spaced@2026-03-02T08:00:00Z", "Series@2026-03-02T09:00:00Z",
                                             "Moved@2026-03-03T12:00:00Z", "Series@2026-03-04T09:00:00Z"};
  // An event of another year with long notes makes a file large.
  const std::string large = "BEGIN:VEVENT\r\nUID:l\r\nDTSTART:20200302T080000Z\r\nSUMMARY:Long\r\nDESCRIPTION:" +
                            std::string(100 * 1024, 'x') + "\r\nEND:VEVENT\r\n";
  for (const std::string& filler : {std::string(), large}) {
    const std::pair<const char*, std::string> files[] = {
        {"zone first", head + zone + series + filler + moved + single + tail},
        {"zone last, override first", head + moved + single + filler + series + zone + tail},
        {"a second calendar", head + zone + series + moved + filler + single + tail + head + tail},
    };
    for (const auto& [what, text] : files) {
      std::ofstream(env.calendars + "/Team.ics", std::ios::binary | std::ios::trunc) << text;
      auto store = std::make_shared<EKEventStore>();
      auto found = eventsBetween(store, "2026-03-01T00:00Z", "2026-03-05T00:00Z");
      std::sort(found.begin(), found.end(), [](const Seen& a, const Seen& b) { return a.start < b.start; });
      EXPECT_EQ(titles(found), expected) << what << (filler.empty() ? ", small" : ", large");
      // The filler is an event too and must be found in 2020 when it is there, so a large file may
      // not be read by passing over its long item.
      EXPECT_EQ(titles(eventsBetween(store, "2020-03-02T00:00Z", "2020-03-03T00:00Z")).size(), filler.empty() ? 0u : 1u);
    }
  }
}

}  // namespace
