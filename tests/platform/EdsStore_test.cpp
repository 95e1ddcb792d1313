// The event store over Evolution Data Server beside its folder, judged by a second
// client of the same private EDS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/eventkit/detail/EdsStore.h"
#include "tests/calendar/EdsTesting.h"
#include "tests/support/SilentSocket.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"

namespace {

using namespace zrkeel::testing;

// Runs EKEventStore over a private Evolution Data Server and a calendar folder together, with
// peer() as the second client that writes into EDS or reads back what the store saved. A test
// typically makes a calendar, fills it through peer() and compares the store's eventLines() with
// fixed lines or with the peer's own expansion. The peer's changes reach an open store
// asynchronously, so a StoreChangeCounter is attached before the change and waitUntil() polls
// until it shows. The fixture's tests pick their events by calendar identifier or by title, so
// that other calendars do not disturb them; the last two tests stand outside the fixture with
// buses of their own.
constexpr auto kViewBound = std::chrono::seconds(10);  // another program's change reaching the store

// Asks the store again on each call, so the result follows calendars that come, go or are renamed
// while it is open. Null means that no calendar has the title, which several tests rely on; among
// equal titles the first listed wins.
std::shared_ptr<EKCalendar> calendarTitled(EKEventStore& store, const std::string& title) {
  for (const auto& c : store.calendarsForEntityType(EKEntityTypeEvent)) {
    if (c->title() == title) return c;
  }
  return nullptr;
}

// Builds a timed event without a zone and does not save it. A test that wants an all-day or zoned
// event changes the result before calling saveEvent().
std::shared_ptr<EKEvent> newEvent(const std::shared_ptr<EKEventStore>& store, const std::shared_ptr<EKCalendar>& calendar,
                                  const char* title, const char* start, const char* end,
                                  std::optional<std::string> notes = std::nullopt) {
  auto event = EKEvent::eventWithEventStore(store);
  event->setTitle(std::string(title));
  event->setStartDate(utc(start));
  event->setEndDate(utc(end));
  event->setNotes(std::move(notes));
  event->setCalendar(calendar);
  return event;
}

class EdsStore : public SharedEdsTest {};

TEST_F(EdsStore, ListsEachEnabledCalendarWithItsSourceAndWhetherItSaves) {
  std::string work = newCalendar("Listed work");
  env().writeCalendar("Home.ics", "Home", "");
  auto store = std::make_shared<EKEventStore>();
  auto calendars = store->calendarsForEntityType(EKEntityTypeEvent);
  auto find = [&](const std::string& title) { return calendarTitled(*store, title); };
  ASSERT_TRUE(find("Home"));
  EXPECT_EQ(find("Home")->layout(), EKCalendarLayoutFile);
  ASSERT_TRUE(find("Listed work"));
  EXPECT_EQ(find("Listed work")->layout(), EKCalendarLayoutEds);
  // The identifier is the one newCalendar() returned, so the same string names the calendar to the
  // peer and to eventLines().
  EXPECT_EQ(find("Listed work")->calendarIdentifier(), work);
  EXPECT_TRUE(find("Listed work")->allowsContentModifications());
  // This calendar and the birthdays one are not made by the test: EDS brings them along.
  ASSERT_TRUE(find("Personal"));
  EXPECT_EQ(find("Personal")->calendarIdentifier(), "system-calendar");
  ASSERT_TRUE(find("Birthdays & Anniversaries"));
  EXPECT_FALSE(find("Birthdays & Anniversaries")->allowsContentModifications());
  // The folder's calendars come first, then EDS's by title.
  EXPECT_EQ(calendars.front()->title(), "Home");
}

TEST_F(EdsStore, TheDefaultCalendarIsTheSettingsElseEdssElseTheFolders) {
  env().writeCalendar("Home.ics", "Home", "");
  newCalendar("Default work");
  auto store = std::make_shared<EKEventStore>();
  ASSERT_TRUE(store->defaultCalendarForNewEvents());
  // No setting has been written yet, so EDS's default wins although the folder has a calendar to
  // offer.
  EXPECT_EQ(store->defaultCalendarForNewEvents()->calendarIdentifier(), "system-calendar");
  std::filesystem::create_directories(env().config + "/zrkeel");
  for (const char* title : {"Default work", "Home"}) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next line asks. The store stays the same through the loop, which shows that the setting
    // is followed while a store is open.
    std::ofstream(env().config + "/zrkeel/calendar.conf") << "[Calendars]\nDefaultCalendar=" << title << "\n";
    EXPECT_EQ(store->defaultCalendarForNewEvents()->title(), title);
  }
  // Naming a calendar that takes no events names none.
  std::ofstream(env().config + "/zrkeel/calendar.conf") << "[Calendars]\nDefaultCalendar=Birthdays & Anniversaries\n";
  // The birthdays calendar exists but is read-only, so the choice falls through to EDS's default
  // as if nothing were set.
  EXPECT_EQ(store->defaultCalendarForNewEvents()->calendarIdentifier(), "system-calendar");
  // The setting still names the birthdays calendar, which a store limited to the folder does not
  // have, so the choice falls to Home.
  setenv("ZRKEEL_CALENDAR_SOURCES", "folder", 1);
  EXPECT_EQ(std::make_shared<EKEventStore>()->defaultCalendarForNewEvents()->title(), "Home");
}

// A folder calendar vdirsyncer carries to a server is the folder's choice, but EDS's
// default comes before it, and the setting before both.
TEST_F(EdsStore, EdssDefaultComesBeforeAFolderVdirsyncerSyncsAndTheSettingBeforeBoth) {
  // The folder gets three calendars: the file Calendar.ics and the directories local and personal.
  // Just one of them, personal, is going to be paired with a server.
  env().writeCalendar("Calendar.ics", "Calendar", "");
  std::filesystem::create_directories(env().calendars + "/local");
  std::filesystem::create_directories(env().calendars + "/personal");
  // What vdirsyncer discover saves for a pair of the store's folder and a server.
  std::filesystem::create_directories(env().file("status"));
  // The collection pairs a path in the store's folder with a server URL, which marks personal as
  // synced. Nothing here mentions local, so it stays an ordinary folder calendar.
  std::ofstream(env().file("status/account.collections"))
      << "{\"collections\": [[\"personal\", [{\"path\": \"" << env().calendars
      << "/personal\", \"collection\": \"personal\"}, {\"url\": \"http://127.0.0.1:9/u/personal/\", "
         "\"collection\": \"personal\"}]]], \"cache_key\": \"x\"}";
  std::filesystem::create_directories(env().config + "/vdirsyncer");
  // status_path has to lead to the folder of the status file written above, and the pair's name,
  // account, is that file's name without its extension.
  std::ofstream(env().config + "/vdirsyncer/config")
      << "[general]\nstatus_path = \"" << env().file("status") << "/\"\n\n[pair account]\na = \"local\"\n"
      << "b = \"remote\"\ncollections = [\"from a\", \"from b\"]\n\n[storage local]\ntype = \"filesystem\"\n"
      << "path = \"" << env().calendars << "\"\nfileext = \".ics\"\n\n[storage remote]\ntype = \"caldav\"\n"
      << "url = \"http://127.0.0.1:9/\"\nusername = \"u\"\npassword = \"p\"\n";
  setenv("ZRKEEL_CALENDAR_SOURCES", "folder", 1);
  ASSERT_TRUE(std::make_shared<EKEventStore>()->defaultCalendarForNewEvents());
  // Calendar and local are there too, so it is the pairing with a server that singles out
  // personal.
  EXPECT_EQ(std::make_shared<EKEventStore>()->defaultCalendarForNewEvents()->title(), "personal");

  setenv("ZRKEEL_CALENDAR_SOURCES", "folder,eds", 1);
  auto store = std::make_shared<EKEventStore>();
  ASSERT_TRUE(store->defaultCalendarForNewEvents());
  // The same folder as before, now beside EDS: the synced calendar gives way to EDS's default.
  EXPECT_EQ(store->defaultCalendarForNewEvents()->calendarIdentifier(), "system-calendar");
  std::filesystem::create_directories(env().config + "/zrkeel");
  // local is neither synced nor EDS's default, so the setting alone can explain it being chosen.
  std::ofstream(env().config + "/zrkeel/calendar.conf") << "[Calendars]\nDefaultCalendar=local\n";
  EXPECT_EQ(store->defaultCalendarForNewEvents()->title(), "local");
}

TEST_F(EdsStore, FindsThePeersEventsInStartOrderBesideTheFoldersOnes) {
  std::string work = newCalendar("Found work");
  // 08:00 in Berlin is 07:00 UTC in early March, so the two occurrences of the series fall on
  // either side of the single event at 10:00 UTC.
  peer({add(work, vevent("single", "DTSTART:20260302T100000Z\r\nDTEND:20260302T110000Z\r\nSUMMARY:Single\r\n")),
        add(work, vevent("series", "DTSTART;TZID=Europe/Berlin:20260302T080000\r\n"
                                   "DTEND;TZID=Europe/Berlin:20260302T083000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
                                   "SUMMARY:Series\r\n"))});
  // Starts at 07:30 UTC, between the first occurrence of the series and the single event. Results
  // listed one source after the other, without a common sort, would put it in the wrong place.
  env().writeCalendar("Home.ics", "Home",
                      "BEGIN:VEVENT\r\nUID:h\r\nDTSTART:20260302T073000Z\r\nDTEND:20260302T080000Z\r\n"
                      "SUMMARY:Folder\r\nEND:VEVENT\r\n");
  auto store = std::make_shared<EKEventStore>();
  std::vector<std::string> all = eventLines(*store, "2026-03-01T00:00Z", "2026-03-05T00:00Z");
  // No calendar was passed, so events of other calendars in the period may be among the lines;
  // just the three titles of this test are kept.
  std::erase_if(all, [](const std::string& l) { return l.find("Folder") == std::string::npos &&
                                                       l.find("Single") == std::string::npos &&
                                                       l.find("Series") == std::string::npos; });
  EXPECT_EQ(all, (std::vector<std::string>{"2026-03-02T07:00 Series", "2026-03-02T07:30 Folder",
                                           "2026-03-02T10:00 Single", "2026-03-03T07:00 Series"}));
}

TEST_F(EdsStore, ASeriesAcrossTheDaylightSavingChangeMatchesThePeersExpansion) {
  std::string work = newCalendar("DST work");
  // The requests are answered in order, so the expansion asked for after the add is at index 1.
  auto answers = peer({add(work, vevent("dst", "DTSTART;TZID=Europe/Berlin:20260319T093000\r\n"
                                              "DTEND;TZID=Europe/Berlin:20260319T100000\r\n"
                                              "RRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:Planning m1-2-3\r\n")),
                       {{"op", "instances"}, {"calendar", work}, {"uid", "dst"},
                        {"from", unixTime("2026-03-01T00:00Z")}, {"to", unixTime("2026-05-01T00:00Z")}}});
  auto store = std::make_shared<EKEventStore>();
  std::vector<std::string> ours = eventLines(*store, "2026-03-01T00:00Z", "2026-05-01T00:00Z", work);
  // Agreement with EDS is checked first and fixed times second, so a mistake shared by both
  // expansions would still fail. 09:30 in Berlin is 08:30 UTC on March 19 and 26, and 07:30 UTC on
  // April 2 and 9.
  EXPECT_EQ(ours, peerInstances(answers.at(1)));
  EXPECT_EQ(ours, (std::vector<std::string>{"2026-03-19T08:30 Planning m1-2-3", "2026-03-26T08:30 Planning m1-2-3",
                                            "2026-04-02T07:30 Planning m1-2-3", "2026-04-09T07:30 Planning m1-2-3"}));
}

TEST_F(EdsStore, AnInstanceMovedToAnotherDayIsFoundThereByAStoreOpenBeforeAndOneOpenAfter) {
  std::string work = newCalendar("Moved work");
  peer({add(work, vevent("daily", "DTSTART;TZID=Europe/Berlin:20260309T100000\r\n"
                                  "DTEND;TZID=Europe/Berlin:20260309T103000\r\nRRULE:FREQ=DAILY;COUNT=5\r\n"
                                  "SUMMARY:Daily\r\n"))});
  auto before = std::make_shared<EKEventStore>();
  StoreChangeCounter changes(before);
  // Reading the five occurrences first makes sure that this store holds the unmoved series, so
  // that the move reaches it as an update and not as part of its first read.
  ASSERT_EQ(eventLines(*before, "2026-03-01T00:00Z", "2026-04-01T00:00Z", work).size(), 5u);
  // The same UID with a RECURRENCE-ID replaces one occurrence: March 10 at 10:00 becomes March 16
  // at 15:00 in Berlin, or 14:00 UTC. The series itself ends on March 13.
  auto answers = peer({add(work, vevent("daily", "RECURRENCE-ID;TZID=Europe/Berlin:20260310T100000\r\n"
                                                 "DTSTART;TZID=Europe/Berlin:20260316T150000\r\n"
                                                 "DTEND;TZID=Europe/Berlin:20260316T153000\r\nSUMMARY:Moved\r\n")),
                       {{"op", "instances"}, {"calendar", work}, {"uid", "daily"},
                        {"from", unixTime("2026-03-01T00:00Z")}, {"to", unixTime("2026-04-01T00:00Z")}}});
  const std::vector<std::string> expected{"2026-03-09T09:00 Daily", "2026-03-11T09:00 Daily", "2026-03-12T09:00 Daily",
                                          "2026-03-13T09:00 Daily", "2026-03-16T14:00 Moved"};
  // Confirms that EDS has taken the move before the store is judged by the same lines.
  EXPECT_EQ(peerInstances(answers.at(1)), expected);
  // The open store learns of the move through its view, so reading without this wait could still
  // give the old occurrences.
  ASSERT_TRUE(waitUntil([&] { return changes.count > 0; }, kViewBound));
  EXPECT_EQ(eventLines(*before, "2026-03-01T00:00Z", "2026-04-01T00:00Z", work), expected);
  auto after = std::make_shared<EKEventStore>();
  EXPECT_EQ(eventLines(*after, "2026-03-01T00:00Z", "2026-04-01T00:00Z", work), expected);
  // The period holds neither the occurrence's original day nor a day of the series, so a search by
  // original dates would miss the moved instance.
  EXPECT_EQ(eventLines(*after, "2026-03-16T00:00Z", "2026-03-17T00:00Z", work),
            (std::vector<std::string>{"2026-03-16T14:00 Moved"}));
}

TEST_F(EdsStore, SavesAnEventThePeerReadsBackExactly) {
  std::string work = newCalendar("Saved work");
  auto store = std::make_shared<EKEventStore>();
  auto calendar = calendarTitled(*store, "Saved work");
  ASSERT_TRUE(calendar);
  // The line break, comma, semicolon and final backslash have to be escaped in iCalendar text, and
  // the letters outside ASCII take several bytes. The peer must get all of them back unchanged.
  const std::string notes = "Join https://meet.example.com/m12-345-678\nAgenda: ünïcode, commas; semicolons\\";
  auto event = newEvent(store, calendar, "Planning m12-345-678", "2026-03-02T09:00Z", "2026-03-02T10:15Z", notes);
  std::shared_ptr<NSError> error;
  ASSERT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, &error)) << (error ? error->description() : "");
  ASSERT_TRUE(event->eventIdentifier());
  // The lookup works because the event's identifier after the save is the UID that EDS knows it
  // by.
  auto got = peer({{{"op", "get"}, {"calendar", work}, {"uid", *event->eventIdentifier()}}}).at(0);
  ASSERT_EQ(got.at("components").size(), 1u) << got.dump();
  const Json& c = got.at("components").at(0);
  EXPECT_EQ(c.value("uid", ""), *event->eventIdentifier());
  EXPECT_EQ(c.value("summary", ""), "Planning m12-345-678");
  EXPECT_EQ(c.value("description", ""), notes);
  EXPECT_EQ(c.at("dtstart").value("value", ""), "20260302T090000Z");
  EXPECT_TRUE(c.at("dtstart").value("utc", false));
  // The event was given no time zone, so its start is written in UTC with a Z and carries no TZID.
  EXPECT_TRUE(c.at("dtstart").at("tzid").is_null());
  EXPECT_EQ(c.at("dtend").value("value", ""), "20260302T101500Z");
  // The store itself sees it at once, and so does a new one.
  EXPECT_EQ(eventLines(*store, "2026-03-02T00:00Z", "2026-03-03T00:00Z", work),
            (std::vector<std::string>{"2026-03-02T09:00 Planning m12-345-678"}));
  EXPECT_EQ(eventLines(*std::make_shared<EKEventStore>(), "2026-03-02T00:00Z", "2026-03-03T00:00Z", work),
            (std::vector<std::string>{"2026-03-02T09:00 Planning m12-345-678"}));
}

// An all-day event is a DATE for EDS too, and a zoned one keeps its TZID: EDS's own
// instances of it (through libical's built-in zone) start where the store says.
TEST_F(EdsStore, SavesAllDayAndZonedEventsThePeerReadsAsDatesAndInTheirZone) {
  std::string work = newCalendar("Zoned work");
  auto store = std::make_shared<EKEventStore>();
  auto calendar = calendarTitled(*store, "Zoned work");
  ASSERT_TRUE(calendar);
  // The end is exclusive: midnight of March 4 makes a two-day event, March 2 and 3, and DTEND is
  // written as 20260304.
  auto allDay = newEvent(store, calendar, "Offsite", "2026-03-02T00:00Z", "2026-03-04T00:00Z");
  allDay->setAllDay(true);
  // 14:00 UTC is 09:00 in New York, where daylight saving time has not begun on March 2, hence the
  // local start 20260302T090000 expected below.
  auto zoned = newEvent(store, calendar, "Standup", "2026-03-02T14:00Z", "2026-03-02T14:15Z");
  zoned->setTimeZone(NSTimeZone::timeZoneWithName("America/New_York"));
  for (const auto& event : {allDay, zoned}) {
    std::shared_ptr<NSError> error;
    ASSERT_TRUE(store->saveEvent(event, EKSpanThisEvent, true, &error)) << (error ? error->description() : "");
  }
  // The answers come back in the order of the requests: the all-day event, the zoned event, then
  // EDS's own expansion of the zoned one.
  auto answers = peer({{{"op", "get"}, {"calendar", work}, {"uid", *allDay->eventIdentifier()}},
                       {{"op", "get"}, {"calendar", work}, {"uid", *zoned->eventIdentifier()}},
                       {{"op", "instances"}, {"calendar", work}, {"uid", *zoned->eventIdentifier()},
                        {"from", unixTime("2026-03-01T00:00Z")}, {"to", unixTime("2026-03-05T00:00Z")}}});
  const Json& day = answers.at(0).at("components").at(0);
  EXPECT_EQ(day.at("dtstart").value("value", ""), "20260302");
  EXPECT_EQ(day.at("dtend").value("value", ""), "20260304");
  const Json& meeting = answers.at(1).at("components").at(0);
  EXPECT_EQ(meeting.at("dtstart").value("value", ""), "20260302T090000");
  EXPECT_EQ(meeting.at("dtstart").value("tzid", ""), "America/New_York");
  EXPECT_EQ(meeting.at("dtend").value("value", ""), "20260302T091500");
  EXPECT_EQ(peerInstances(answers.at(2)), (std::vector<std::string>{"2026-03-02T14:00 Standup"}));

  // A new store has to read the events from EDS, so what follows does not rest on the objects that
  // were saved.
  auto fresh = std::make_shared<EKEventStore>();
  auto read = fresh->eventsMatchingPredicate(fresh->predicateForEventsWithStartDate(
      utc("2026-03-01T00:00Z"), utc("2026-03-05T00:00Z"), std::vector{calendarTitled(*fresh, "Zoned work")}));
  ASSERT_EQ(read.size(), 2u);
  // Events come in start order, so the all-day one from midnight is first and the meeting at 14:00
  // UTC second.
  EXPECT_TRUE(read[0]->isAllDay());
  EXPECT_EQ(read[0]->endDate(), utc("2026-03-04T00:00Z"));
  EXPECT_FALSE(read[1]->isAllDay());
  ASSERT_TRUE(read[1]->timeZone());
  EXPECT_EQ(read[1]->timeZone()->name(), "America/New_York");
  EXPECT_EQ(read[1]->startDate(), utc("2026-03-02T14:00Z"));
}

TEST_F(EdsStore, RefusesToSaveIntoAReadOnlyCalendar) {
  auto store = std::make_shared<EKEventStore>();
  auto birthdays = calendarTitled(*store, "Birthdays & Anniversaries");
  ASSERT_TRUE(birthdays);
  std::shared_ptr<NSError> error;
  // The event is complete and valid, so the calendar is the reason for the refusal, as the error
  // code has to say.
  EXPECT_FALSE(store->saveEvent(newEvent(store, birthdays, "Party", "2026-03-02T09:00Z", "2026-03-02T10:00Z"),
                                EKSpanThisEvent, true, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), EKErrorCalendarReadOnly);
}

TEST_F(EdsStore, PostsOneChangeForABurstOfThePeersAndOneForItsOwnSave) {
  std::string work = newCalendar("Burst work");
  auto store = std::make_shared<EKEventStore>();
  ASSERT_TRUE(calendarTitled(*store, "Burst work"));
  // Attached after the store has listed the calendar, so that opening it is not counted.
  StoreChangeCounter changes(store);
  // Two additions and a removal sent together, which the store is expected to gather into a single
  // post.
  peer({add(work, vevent("b1", "DTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\nSUMMARY:One\r\n")),
        add(work, vevent("b2", "DTSTART:20260302T110000Z\r\nDTEND:20260302T120000Z\r\nSUMMARY:Two\r\n")),
        {{"op", "remove"}, {"calendar", work}, {"uid", "b1"}}});
  ASSERT_TRUE(waitUntil([&] { return changes.count > 0; }, kViewBound));
  // The wait above ends at the first post; this pause leaves time for a second one, which would
  // make the count 2.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(changes.count, 1);
  // The single post stands for the whole burst: b2 is there, and b1, added and removed within it,
  // is not.
  EXPECT_EQ(eventLines(*store, "2026-03-02T00:00Z", "2026-03-03T00:00Z", work),
            (std::vector<std::string>{"2026-03-02T11:00 Two"}));

  ASSERT_TRUE(store->saveEvent(newEvent(store, calendarTitled(*store, "Burst work"), "Mine", "2026-03-02T13:00Z",
                                        "2026-03-02T14:00Z"),
                               EKSpanThisEvent, true, nullptr));
  EXPECT_EQ(changes.count, 2);  // posted by the save, before it returned
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the view reports it too: no second post
  EXPECT_EQ(changes.count, 2);
}

TEST_F(EdsStore, ACalendarDisabledWhileOpenLeavesAndComesBackWhenEnabled) {
  std::string work = newCalendar("Toggled work");
  peer({add(work, vevent("t", "DTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\nSUMMARY:Toggled\r\n"))});
  auto store = std::make_shared<EKEventStore>();
  ASSERT_TRUE(calendarTitled(*store, "Toggled work"));
  // The counter is not reset between the steps, so the waits below ask for more than 0, 1 and 2
  // changes in turn.
  StoreChangeCounter changes(store);
  peer({{{"op", "disable"}, {"calendar", work}}});
  ASSERT_TRUE(waitUntil([&] { return changes.count > 0; }, kViewBound));
  EXPECT_FALSE(calendarTitled(*store, "Toggled work"));
  // Asking for the events of a calendar that has left the list gives an empty result, not a
  // failure.
  EXPECT_TRUE(eventLines(*store, "2026-03-02T00:00Z", "2026-03-03T00:00Z", work).empty());
  peer({{{"op", "enable"}, {"calendar", work}}});
  ASSERT_TRUE(waitUntil([&] { return changes.count > 1; }, kViewBound));
  EXPECT_TRUE(calendarTitled(*store, "Toggled work"));
  // The peer has not added the event again: enabling the calendar has to bring back what EDS kept.
  EXPECT_EQ(eventLines(*store, "2026-03-02T00:00Z", "2026-03-03T00:00Z", work),
            (std::vector<std::string>{"2026-03-02T09:00 Toggled"}));
  // Removal is tried last, since unlike disabling it cannot be undone by the peer.
  peer({{{"op", "remove-calendar"}, {"calendar", work}}});
  ASSERT_TRUE(waitUntil([&] { return changes.count > 2; }, kViewBound));
  EXPECT_FALSE(calendarTitled(*store, "Toggled work"));
}

TEST_F(EdsStore, ACalendarRenamedWhileOpenKeepsItsEventsUnderItsNewTitle) {
  std::string work = newCalendar("Old title");
  peer({add(work, vevent("r", "DTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\nSUMMARY:Renamed\r\n"))});
  auto store = std::make_shared<EKEventStore>();
  ASSERT_TRUE(calendarTitled(*store, "Old title"));
  StoreChangeCounter changes(store);
  peer({{{"op", "rename"}, {"calendar", work}, {"title", "New title"}}});
  ASSERT_TRUE(waitUntil([&] { return changes.count > 0; }, kViewBound));
  EXPECT_FALSE(calendarTitled(*store, "Old title"));
  ASSERT_TRUE(calendarTitled(*store, "New title"));
  // The search covers the calendars at large and picks the event by its title, so it does not
  // depend on the calendar's name, old or new.
  auto events = store->eventsMatchingPredicate(
      store->predicateForEventsWithStartDate(utc("2026-03-02T00:00Z"), utc("2026-03-03T00:00Z"), std::nullopt));
  auto mine = std::find_if(events.begin(), events.end(), [](const auto& e) { return e->title() == "Renamed"; });
  // Has to stop the test here, as the iterator is dereferenced next.
  ASSERT_NE(mine, events.end());
  // The event has to lead to the calendar under its present title, not to a copy from before the
  // rename.
  EXPECT_EQ((*mine)->calendar()->title(), "New title");
}

TEST_F(EdsStore, TimesInAZoneOnlyTheCalendarDefinesReadInIt) {
  std::string work = newCalendar("Zoned work");
  // The zone is added to the calendar ahead of the event that refers to it. It has a fixed offset
  // of +05:30, so 10:00 there is 04:30 UTC.
  peer({{{"op", "add-zone"}, {"calendar", work},
         {"ics", "BEGIN:VTIMEZONE\r\nTZID:/example.com/Office\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                 "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"}},
        add(work, vevent("z", "DTSTART;TZID=/example.com/Office:20260302T100000\r\n"
                              "DTEND;TZID=/example.com/Office:20260302T110000\r\nSUMMARY:Office hours\r\n"))});
  auto store = std::make_shared<EKEventStore>();
  // Another test makes a calendar of the same title, so this one is read by its identifier.
  EXPECT_EQ(eventLines(*store, "2026-03-02T00:00Z", "2026-03-03T00:00Z", work),
            (std::vector<std::string>{"2026-03-02T04:30 Office hours"}));
}

TEST_F(EdsStore, ACalendarAddedWhileOpenJoinsTheList) {
  auto store = std::make_shared<EKEventStore>();
  // Finding an EDS calendar first shows that the store is connected before the new one is made;
  // otherwise the new calendar could be part of the first listing.
  ASSERT_TRUE(calendarTitled(*store, "Personal"));
  StoreChangeCounter changes(store);
  std::string work = newCalendar("Joined work");
  ASSERT_TRUE(waitUntil([&] { return changes.count > 0; }, kViewBound));
  ASSERT_TRUE(calendarTitled(*store, "Joined work"));
  EXPECT_EQ(calendarTitled(*store, "Joined work")->calendarIdentifier(), work);
}

TEST_F(EdsStore, TheFactoryComingBackWithANewPidIsReadAgain) {
  std::string work = newCalendar("Factory work");
  peer({add(work, vevent("f1", "DTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\nSUMMARY:Before\r\n"))});
  auto store = std::make_shared<EKEventStore>();
  // The store must hold the event before the factory is killed, or the check that it keeps what it
  // had would prove nothing.
  ASSERT_EQ(eventLines(*store, "2026-03-02T00:00Z", "2026-03-03T00:00Z", work).size(), 1u);
  StoreChangeCounter changes(store);
  // Kept to compare with the owner after the restart: a different process id shows that the old
  // factory is really gone.
  auto factory = eds()->ownerOf(kEdsCalendarName);
  ASSERT_TRUE(factory);
  ASSERT_TRUE(PrivateEds::killProcess(*factory));
  // The store keeps what it had while it reads the calendar again from a new factory.
  EXPECT_EQ(eventLines(*store, "2026-03-02T00:00Z", "2026-03-03T00:00Z", work).size(), 1u);
  // Writing through the peer needs a calendar factory, so the bus starts a new one, and the second
  // event is known to that one alone.
  peer({add(work, vevent("f2", "DTSTART:20260302T110000Z\r\nDTEND:20260302T120000Z\r\nSUMMARY:After\r\n"))});
  auto now = eds()->ownerOf(kEdsCalendarName);
  ASSERT_TRUE(now);
  EXPECT_NE(*now, *factory);
  // Polls the events and not the counter, since a change may be posted before the calendar has
  // been read again. Two events mean that the old one was kept, not doubled, and the new one
  // arrived.
  ASSERT_TRUE(waitUntil([&] {
    return eventLines(*store, "2026-03-02T00:00Z", "2026-03-03T00:00Z", work).size() == 2;
  }, kViewBound));
  EXPECT_TRUE(waitUntil([&] { return changes.count > 0; }, kViewBound));
}

TEST_F(EdsStore, TheSourcesSettingLimitsTheStoreToTheFolderOrToEds) {
  newCalendar("Limited work");
  env().writeCalendar("Home.ics", "Home", "");
  setenv("ZRKEEL_CALENDAR_SOURCES", "folder", 1);
  auto folder = std::make_shared<EKEventStore>();
  EXPECT_TRUE(calendarTitled(*folder, "Home"));
  EXPECT_FALSE(calendarTitled(*folder, "Limited work"));
  setenv("ZRKEEL_CALENDAR_SOURCES", "eds", 1);
  auto eds = std::make_shared<EKEventStore>();
  EXPECT_FALSE(calendarTitled(*eds, "Home"));
  EXPECT_TRUE(calendarTitled(*eds, "Limited work"));
  // Case, spaces and order do not matter in the list. An empty value, or one that names no known
  // source, stands for both sources and not for none.
  for (const char* both : {"folder,eds", " EDS , Folder ", "", "neither"}) {
    setenv("ZRKEEL_CALENDAR_SOURCES", both, 1);
    auto store = std::make_shared<EKEventStore>();
    EXPECT_TRUE(calendarTitled(*store, "Home")) << both;
    EXPECT_TRUE(calendarTitled(*store, "Limited work")) << both;
  }
}

// The bus killed under an open store (a crashed session bus): this process goes on,
// the folder's calendars go on working, and EDS's leave within their bound.
TEST(EdsBusLoss, KillingTheBusUnderAnOpenStoreLeavesTheFolderWorking) {
  PrivateEds eds;
  ASSERT_TRUE(eds.running()) << eds.error();
  eds.useInThisProcess();
  CalendarEnvironment env;
  setenv("ZRKEEL_CALENDAR_SOURCES", "folder,eds", 1);
  // This test does not use the fixture, so it grants calendar access itself before making a store.
  EKAuthorizationPolicy::setCurrentPolicy(std::make_shared<FakePolicy>(EKAuthorizationStatusAuthorized));
  env.writeCalendar("Home.ics", "Home", "");
  auto store = std::make_shared<EKEventStore>();
  // Held past the loss of the bus, so that a save into a calendar which has left the list can be
  // tried below.
  auto personal = calendarTitled(*store, "Personal");
  ASSERT_TRUE(personal);
  StoreChangeCounter changes(store);
  // By default GDBus ends a process whose shared bus connection closes, so running on past this
  // line is itself a part of the test.
  eds.killBus();
  // The loss has to be noticed and posted as a change, as the departure of EDS's calendars is.
  ASSERT_TRUE(waitUntil([&] { return changes.count > 0; }, std::chrono::seconds(5)));
  EXPECT_FALSE(calendarTitled(*store, "Personal"));
  auto home = calendarTitled(*store, "Home");
  ASSERT_TRUE(home);
  EXPECT_TRUE(store->saveEvent(newEvent(store, home, "Still", "2026-03-02T09:00Z", "2026-03-02T10:00Z"),
                               EKSpanThisEvent, true, nullptr));
  // No calendar is passed, so this also shows that no event of EDS's is left in the period.
  EXPECT_EQ(eventLines(*store, "2026-03-02T00:00Z", "2026-03-03T00:00Z"),
            (std::vector<std::string>{"2026-03-02T09:00 Still"}));
  auto started = std::chrono::steady_clock::now();
  std::shared_ptr<NSError> error;
  // Saving into the departed calendar has to fail with an error, and within a second: waiting for
  // a reply from the dead bus would hold up the caller.
  EXPECT_FALSE(store->saveEvent(newEvent(store, personal, "Lost", "2026-03-02T09:00Z", "2026-03-02T10:00Z"),
                                EKSpanThisEvent, true, &error));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_TRUE(error);
  // A store made now finds no EDS and the folder alone, at once.
  started = std::chrono::steady_clock::now();
  // The session address still names the killed bus, so the new store has to cope with a connection
  // that cannot be made.
  EXPECT_TRUE(calendarTitled(*std::make_shared<EKEventStore>(), "Home"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(getpid(), getpid());  // still here: GDBus did not end the process with its bus
}

// A session whose bus has no EDS, and one whose bus never answers: the folder alone.
TEST(EdsAbsent, ABusWithoutEdsOrThatNeverAnswersGivesTheFolderAlone) {
  CalendarEnvironment env;
  env.writeCalendar("Home.ics", "Home", "");
  setenv("ZRKEEL_CALENDAR_SOURCES", "folder,eds", 1);
  EKAuthorizationPolicy::setCurrentPolicy(std::make_shared<FakePolicy>(EKAuthorizationStatusAuthorized));
  // Gives a working bus on which EDS is not installed, so the answer is a quick no. The silent
  // socket below covers the other case, a connection that gets no reply.
  PrivateEdsOptions options;
  options.installed = false;
  PrivateEds bus(options);
  ASSERT_TRUE(bus.running()) << bus.error();
  TemporaryDirectory folder;
  SilentSocket silent(folder.file("silent"));
  ASSERT_TRUE(silent.ready());
  // Both buses stay up through the loop; the address decides which of them a new store asks.
  for (const std::string& session : {bus.address(), silent.address()}) {
    SCOPED_TRACE(session);
    setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
    auto started = std::chrono::steady_clock::now();
    auto store = std::make_shared<EKEventStore>();
    auto calendars = store->calendarsForEntityType(EKEntityTypeEvent);
    // The silent bus takes up the whole bound before the store gives up; the extra second is for
    // making the store and reading the folder.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              zrkeel::platform::eventkit::kEdsSessionCheckBound + std::chrono::seconds(1));
    // Exactly one calendar: an absent EDS leaves no empty entry in the list.
    ASSERT_EQ(calendars.size(), 1u);
    EXPECT_EQ(calendars[0]->title(), "Home");
    // With no EDS default to come first, the folder's calendar takes new events, although the
    // sources setting still names both.
    EXPECT_EQ(store->defaultCalendarForNewEvents()->title(), "Home");
  }
}

}  // namespace
