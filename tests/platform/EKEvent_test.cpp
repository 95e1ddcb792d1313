// An event's all-day dates and time zone, written by the store and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/calendar/CalendarTesting.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "zrkeel/platform/foundation/NSTimeZone.h"

namespace {

using zrkeel::testing::calendarText;
using zrkeel::testing::CalendarEnvironment;
using zrkeel::testing::readAll;
using zrkeel::testing::utc;

// A timed event's zone, or an all-day event's days.
struct Times {
  const char* start;
  const char* end;
  const char* zone;  // null: an all-day event
};

// The lines of the saved event that name its times, in order.
std::vector<std::string> timeLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = text.find("BEGIN:VEVENT");
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.starts_with("DTSTART") || line.starts_with("DTEND")) lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class EventTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Local midnight is not UTC's: all-day dates are local ones.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
  }
  void TearDown() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }

  std::shared_ptr<EKEvent> save(const std::shared_ptr<EKEventStore>& store, const std::shared_ptr<EKCalendar>& calendar,
                                const char* title, const Times& times) {
    auto event = EKEvent::eventWithEventStore(store);
    event->setTitle(title);
    event->setCalendar(calendar);
    event->setStartDate(utc(times.start));
    event->setEndDate(utc(times.end));
    event->setAllDay(!times.zone);
    if (times.zone) event->setTimeZone(NSTimeZone::timeZoneWithName(times.zone));
    std::shared_ptr<NSError> error;
    EXPECT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, &error)) << (error ? error->description() : "");
    return event;
  }

  std::shared_ptr<EKEvent> readBack(const char* title) {
    auto store = std::make_shared<EKEventStore>();
    for (const auto& e : store->eventsMatchingPredicate(store->predicateForEventsWithStartDate(
             utc("2027-01-01T00:00Z"), utc("2028-01-01T00:00Z"), std::nullopt))) {
      if (e->title() == title) return e;
    }
    ADD_FAILURE() << title << " not read back";
    return nullptr;
  }

  CalendarEnvironment env_;
};

// Each way a calendar is kept gets the same lines, and gives the same event back.
TEST_F(EventTimes, AllDayEventsAreDatesAndZonedTimesKeepTheirZoneInEveryLayout) {
  struct Case {
    const char* title;
    Times times;
    std::vector<std::string> lines;
    const char* zoneRead;  // what the event read back says
  } cases[] = {
      // Local midnights of March 8 and 11 (Tokyo): three days.
      {"Three days", {"2027-03-07T15:00Z", "2027-03-10T15:00Z", nullptr},
       {"DTSTART;VALUE=DATE:20270308", "DTEND;VALUE=DATE:20270311"}, nullptr},
      // An end that is no midnight takes the whole of its day; a zero length, one day.
      {"Into the evening", {"2027-03-07T15:00Z", "2027-03-08T10:00Z", nullptr},
       {"DTSTART;VALUE=DATE:20270308", "DTEND;VALUE=DATE:20270309"}, nullptr},
      {"No length", {"2027-03-07T15:00Z", "2027-03-07T15:00Z", nullptr},
       {"DTSTART;VALUE=DATE:20270308", "DTEND;VALUE=DATE:20270309"}, nullptr},
      {"In New York", {"2027-03-08T14:00Z", "2027-03-08T15:30Z", "America/New_York"},
       {"DTSTART;TZID=America/New_York:20270308T090000", "DTEND;TZID=America/New_York:20270308T103000"},
       "America/New_York"},
      // 05:30Z and 06:30Z are both 01:30 in New York: a wall-clock time names only the
      // first, so the second is written in UTC.
      {"Twice at half past one", {"2027-11-07T05:30Z", "2027-11-07T06:30Z", "America/New_York"},
       {"DTSTART;TZID=America/New_York:20271107T013000", "DTEND:20271107T063000Z"}, "America/New_York"},
      {"In UTC", {"2027-05-01T10:00Z", "2027-05-01T11:00Z", "UTC"},
       {"DTSTART:20270501T100000Z", "DTEND:20270501T110000Z"}, "UTC"},
  };
  const char* layouts[] = {"new file", "file", "vdir"};
  for (const char* layout : layouts) {
    std::filesystem::remove_all(env_.calendars);
    std::filesystem::create_directories(env_.calendars);
    std::string where;
    if (std::string(layout) == "file") {
      env_.writeCalendar("Home.ics", "Home", "");
    } else if (std::string(layout) == "vdir") {
      std::filesystem::create_directories(env_.calendars + "/home");
    }
    auto store = std::make_shared<EKEventStore>();
    auto calendar = store->defaultCalendarForNewEvents();
    ASSERT_TRUE(calendar);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(layout) + ": " + c.title);
      save(store, calendar, c.title, c.times);
      std::string text;
      if (std::string(layout) == "vdir") {
        for (const auto& item : std::filesystem::directory_iterator(env_.calendars + "/home")) {
          std::string itemText = readAll(item.path());
          if (itemText.find("SUMMARY:" + std::string(c.title)) != std::string::npos) text = itemText;
        }
      } else {
        std::string all = readAll(calendar->calendarIdentifier());
        std::size_t at = all.find("SUMMARY:" + std::string(c.title));
        ASSERT_NE(at, std::string::npos);
        std::size_t begin = all.rfind("BEGIN:VEVENT", at);
        text = all.substr(begin, all.find("END:VEVENT", at) - begin);
      }
      EXPECT_EQ(timeLines(text), c.lines);

      auto read = readBack(c.title);
      ASSERT_TRUE(read);
      EXPECT_EQ(read->isAllDay(), !c.times.zone);
      EXPECT_EQ(read->startDate(), utc(c.times.start));
      if (c.times.zone) {
        EXPECT_EQ(read->endDate(), utc(c.times.end));
      }
      EXPECT_EQ(read->timeZone() ? read->timeZone()->name() : "none", c.zoneRead ? c.zoneRead : "none");
    }
    // One definition of the zone per calendar file; one per item that needs it.
    if (std::string(layout) != "vdir") {
      EXPECT_EQ(count(readAll(calendar->calendarIdentifier()), "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"), 1u);
    }
  }
}

// A file that defines the zone's TZID itself is read by that definition: the event's
// wall-clock time is reckoned in it, and no second definition is added.
TEST_F(EventTimes, AFilesOwnDefinitionOfTheZoneIsTheOneUsed) {
  env_.writeCalendar("Away.ics", "Away",
                     "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                     "TZOFFSETFROM:-0300\r\nTZOFFSETTO:-0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n");
  auto store = std::make_shared<EKEventStore>();
  save(store, store->defaultCalendarForNewEvents(), "Own zone",
       {"2027-03-08T14:00Z", "2027-03-08T15:00Z", "America/New_York"});
  std::string text = readAll(env_.calendars + "/Away.ics");
  EXPECT_EQ(timeLines(text), (std::vector<std::string>{"DTSTART;TZID=America/New_York:20270308T110000",
                                                        "DTEND;TZID=America/New_York:20270308T120000"}));
  EXPECT_EQ(count(text, "BEGIN:VTIMEZONE"), 1u);
  auto read = readBack("Own zone");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->startDate(), utc("2027-03-08T14:00Z"));
}

// Events other programs wrote: their zone is the one their TZID names, also with the
// prefix libical's writers put before it; floating times and dates have none.
TEST_F(EventTimes, ReadsTheZoneOfEachKindOfTime) {
  env_.writeCalendar("Others.ics", "Others",
                     "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Europe/Berlin:20270301T090000\r\nSUMMARY:Berlin\r\n"
                     "END:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;TZID=/freeassociation.sourceforge.net/Europe/Paris:"
                     "20270301T090000\r\nSUMMARY:Prefixed\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20270301T090000Z\r\nSUMMARY:Utc\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20270301T090000\r\nSUMMARY:Floating\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:e\r\nDTSTART;VALUE=DATE:20270301\r\nSUMMARY:Day\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:f\r\nDTSTART;TZID=Nowhere/Special:20270301T090000\r\nSUMMARY:Unknown\r\n"
                     "END:VEVENT\r\n");
  struct Case {
    const char* title;
    const char* zone;
    bool allDay;
  } cases[] = {{"Berlin", "Europe/Berlin", false}, {"Prefixed", "Europe/Paris", false}, {"Utc", "UTC", false},
               {"Floating", "none", false},        {"Day", "none", true},                 {"Unknown", "none", false}};
  for (const Case& c : cases) {
    auto read = readBack(c.title);
    ASSERT_TRUE(read) << c.title;
    EXPECT_EQ(read->timeZone() ? read->timeZone()->name() : "none", c.zone) << c.title;
    EXPECT_EQ(read->isAllDay(), c.allDay) << c.title;
  }
}

}  // namespace
