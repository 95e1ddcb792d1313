// The store over calendars of both layouts: calendar files and vdir folders side by side.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/calendar/CalendarTesting.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "platform/eventkit/detail/EventStoreImpl.h"
#include "zrkeel/platform/foundation/NSNotificationCenter.h"
#include "tests/support/UnprivilegedUser.h"

namespace {

using zrkeel::testing::CalendarEnvironment;
using zrkeel::testing::calendarText;
using zrkeel::testing::readAll;
using zrkeel::testing::rerunAsUnprivilegedUser;
using zrkeel::testing::utc;
using zrkeel::testing::drainFolderWatches;
using zrkeel::testing::waitUntil;

// Builds one VEVENT of one hour. The start is pasted in as it stands, so it must be in iCalendar's
// basic form (20260302T080000Z), not the dashed form utc() takes. extra goes directly before
// END:VEVENT, so what is passed must be whole lines that end in CRLF.
std::string event(const std::string& uid, const std::string& start, const std::string& title,
                  const std::string& extra = "") {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start +
         "\r\nDURATION:PT1H\r\nSUMMARY:" + title + "\r\n" + extra + "END:VEVENT\r\n";
}

// Writes an item the way sync tools do: a temporary file renamed into place.
void writeItem(const std::string& folder, const std::string& name, const std::string& body) {
  std::filesystem::create_directories(folder);
  // The temporary file lies in the target folder itself, so the rename stays within one file
  // system and replaces an older item in one step. Its name still ends in .ics; the leading dot is
  // what sets it apart from an item.
  std::string temporary = folder + "/.tmp-" + name;
  // The stream is a temporary object that closes at the end of this statement, so the whole text
  // is written out before the rename below.
  std::ofstream(temporary, std::ios::binary) << calendarText("", body);
  std::filesystem::rename(temporary, folder + "/" + name);
}

// Lists the events of March 2026 as "title@start in calendar", in the order the store enumerates
// them. Tests compare the list as a whole or by index, so that order is part of what they check.
// An event outside March would not show up here, so the fixtures keep their dates within it.
std::vector<std::string> seen(const std::shared_ptr<EKEventStore>& store) {
  std::vector<std::string> out;
  // nullopt in place of a list of calendars leaves the search open to all the calendars the store
  // knows.
  auto predicate = store->predicateForEventsWithStartDate(utc("2026-03-01T00:00Z"), utc("2026-04-01T00:00Z"), std::nullopt);
  store->enumerateEventsMatchingPredicate(predicate, [&](const std::shared_ptr<EKEvent>& e, bool*) {
    out.push_back(e->title().value_or("?") + "@" + NSDateISO8601String(*e->startDate(), true) + " in " +
                  e->calendar()->title());
  });
  return out;
}

// Sets up one calendar file, two vdir folders and two folders that must not count as calendars,
// then checks the list of calendars and the merged list of events.
TEST(StoreLayout, ReadsCalendarFilesAndVdirFoldersSideBySide) {
  CalendarEnvironment env;
  env.writeCalendar("Home.ics", "Home", event("h", "20260302T080000Z", "Breakfast"));
  std::string work = env.calendars + "/work";
  // Both components share a UID and one item file. The rule gives March 2, 9 and 16 at 10:00; the
  // second component names the March 9 occurrence by its RECURRENCE-ID and puts it at 11:30 under
  // another title, so three occurrences are expected, not four.
  writeItem(work, "series.ics",
            event("series", "20260302T100000Z", "Standup", "RRULE:FREQ=WEEKLY;COUNT=3\r\n") +
                event("series", "20260309T113000Z", "Standup moved", "RECURRENCE-ID:20260309T100000Z\r\n"));
  writeItem(work, "single.ics", event("single", "20260303T090000Z", "Review"));
  // The line break after the name must not end up in the title: the calendar is expected as
  // "Work".
  std::ofstream(work + "/displayname") << "Work\n";
  // This folder gets no displayname, so its own name, "team", has to serve as the title.
  writeItem(env.calendars + "/team", "t.ics", event("t", "20260304T090000Z", "Lunch"));
  // A folder with neither an .ics item nor a displayname is not listed as a calendar.
  std::filesystem::create_directories(env.calendars + "/photos");
  std::ofstream(env.calendars + "/photos/a.jpg") << "x";
  // The item is a valid one within March, so only the dot in front of the folder's name can keep
  // it out of the results.
  writeItem(env.calendars + "/.hidden", "x.ics", event("x", "20260304T090000Z", "Hidden"));

  auto store = std::make_shared<EKEventStore>();
  std::vector<std::string> calendars;
  for (const auto& c : store->calendarsForEntityType(EKEntityTypeEvent)) {
    // The identifier starts with the path of the calendars folder. Cutting that off leaves "/work"
    // or "/Home.ics", which is the same wherever the environment puts its folder.
    calendars.push_back(c->title() + (c->layout() == EKCalendarLayoutVdir ? " (vdir) " : " (file) ") +
                        c->calendarIdentifier().substr(env.calendars.size()));
  }
  // The order matters: comparing the titles byte by byte would put "Work" before "team", as
  // capitals sort first.
  EXPECT_EQ(calendars,
            (std::vector<std::string>{"Home (file) /Home.ics", "team (vdir) /team", "Work (vdir) /work"}));
  // Events of the three calendars come interleaved by start time. The moved occurrence is placed
  // by its new time and keeps the calendar of its series.
  EXPECT_EQ(seen(store), (std::vector<std::string>{
                             "Breakfast@2026-03-02T08:00:00Z in Home",
                             "Standup@2026-03-02T10:00:00Z in Work",
                             "Review@2026-03-03T09:00:00Z in Work",
                             "Lunch@2026-03-04T09:00:00Z in team",
                             "Standup moved@2026-03-09T11:30:00Z in Work",
                             "Standup@2026-03-16T10:00:00Z in Work",
                         }));
  // A search limited to one vdir calendar finds its items only.
  for (const auto& c : store->calendarsForEntityType(EKEntityTypeEvent)) {
    if (c->title() != "team") continue;
    // The list holds the one calendar "team", so the events of "work" and Home in the same weeks
    // must stay out.
    auto predicate = store->predicateForEventsWithStartDate(utc("2026-03-01T00:00Z"), utc("2026-04-01T00:00Z"),
                                                            std::vector<std::shared_ptr<EKCalendar>>{c});
    auto events = store->eventsMatchingPredicate(predicate);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->title(), "Lunch");
  }
}

// Takes the default calendar from the configuration, saves a new event into it and then checks the
// folder, the item's text, the other calendar's bytes and the store's own view of the event.
TEST(StoreLayout, SavesIntoTheConfiguredVdirCalendarAsAnItemNamedAfterItsUID) {
  CalendarEnvironment env;
  env.writeCalendar("Home.ics", "Home", "");
  std::string work = env.calendars + "/work";
  std::filesystem::create_directories(work);
  // The folder has no item yet; the displayname is what marks it as a calendar here.
  std::ofstream(work + "/displayname") << "Work";
  std::filesystem::create_directories(env.config + "/zrkeel");
  // The configuration names the calendar by its title "Work", not by its folder "work". It is
  // written before the store is made, so the store finds it from the start.
  std::ofstream(env.config + "/zrkeel/calendar.conf") << "[Calendars]\nDefaultCalendar=Work\n";
  // Kept to compare byte for byte after the save: a save into one calendar must not rewrite
  // another.
  std::string home = readAll(env.calendars + "/Home.ics");

  auto store = std::make_shared<EKEventStore>();
  auto calendar = store->defaultCalendarForNewEvents();
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->title(), "Work");
  EXPECT_EQ(calendar->layout(), EKCalendarLayoutVdir);
  EXPECT_TRUE(calendar->allowsContentModifications());
  auto e = EKEvent::eventWithEventStore(store);
  e->setTitle("Planning");
  e->setNotes("m12-345-678");
  e->setStartDate(utc("2026-03-05T09:00Z"));
  e->setEndDate(utc("2026-03-05T10:00Z"));
  e->setCalendar(calendar);
  std::shared_ptr<NSError> error;
  ASSERT_TRUE(store->saveEvent(e, EKSpanThisEvent, true, &error)) << error->localizedDescription();
  // The identifier is optional and is dereferenced below for the item's file name, so the test
  // stops here if the save left it unset.
  ASSERT_TRUE(e->eventIdentifier());

  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work)) names.insert(entry.path().filename());
  // The set is compared whole, and the directory iterator also lists names with a leading dot, so
  // a temporary file left behind by the save would fail this.
  EXPECT_EQ(names, (std::set<std::string>{*e->eventIdentifier() + ".ics", "displayname"}));
  // The item is a calendar of the event alone; the calendar file is untouched.
  icalcomponent* item = icalparser_parse_string(readAll(work + "/" + *e->eventIdentifier() + ".ics").c_str());
  ASSERT_TRUE(item);
  EXPECT_EQ(icalcomponent_count_components(item, ICAL_VEVENT_COMPONENT), 1);
  EXPECT_STREQ(icalcomponent_get_uid(icalcomponent_get_first_component(item, ICAL_VEVENT_COMPONENT)),
               e->eventIdentifier()->c_str());
  // The parsed component belongs to the caller, and the UID compared above points into it, so it
  // is freed after that comparison.
  icalcomponent_free(item);
  EXPECT_EQ(readAll(env.calendars + "/Home.ics"), home);
  // The same store finds its own save at the next search, without being made anew.
  EXPECT_EQ(seen(store), (std::vector<std::string>{"Planning@2026-03-05T09:00:00Z in Work"}));
}

// Hands the store calendars made by hand rather than taken from its list, with paths that lead to
// the calendars folder itself, out of it, or into a folder with a leading dot. Saving must fail
// for each, and no .ics file may be left behind.
TEST(StoreLayout, SavesOnlyIntoTheStoresOwnFolders) {
  CalendarEnvironment env;
  std::filesystem::create_directories(env.calendars + "/.hidden");
  auto store = std::make_shared<EKEventStore>();
  for (const char* name : {"..", ".", ".hidden", "missing/..", "../calendars"}) {
    auto e = EKEvent::eventWithEventStore(store);
    e->setStartDate(utc("2026-03-05T09:00Z"));
    e->setEndDate(utc("2026-03-05T10:00Z"));
    // The path is joined without being normalized, so the store gets "missing/.." and
    // "../calendars" literally and has to judge them itself.
    e->setCalendar(std::make_shared<EKCalendar>("x", env.calendars + "/" + std::string(name), EKCalendarLayoutVdir));
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(store->saveEvent(e, EKSpanThisEvent, true, &error)) << name;
  }
  // A refused save must not have written first. The folders searched are the calendars folder, its
  // parent and the hidden one, where the paths above could have put an item.
  for (const std::string& folder : {env.calendars, env.calendars + "/..", env.calendars + "/.hidden"}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      EXPECT_NE(entry.path().extension(), ".ics") << entry.path();
    }
  }
}

// "a-shared" comes before "b-mine" by name, so a store that took the first calendar without
// looking at its permissions would choose the wrong one.
TEST(StoreLayout, AFolderItCannotWriteIsNoDefault) {
  if (rerunAsUnprivilegedUser()) return;  // root writes every folder
  CalendarEnvironment env;
  std::string shared = env.calendars + "/a-shared";
  writeItem(shared, "s.ics", event("s", "20260302T080000Z", "Shared"));
  writeItem(env.calendars + "/b-mine", "m.ics", event("m", "20260302T090000Z", "Mine"));
  // Taken away after the item is written, since creating and renaming a file needs write
  // permission on its folder. Reading and entering the folder remain allowed.
  std::filesystem::permissions(shared, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  auto store = std::make_shared<EKEventStore>();
  auto calendar = store->defaultCalendarForNewEvents();
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->title(), "b-mine");
  // Being unfit as the default does not hide a calendar: the events of both folders are found.
  EXPECT_EQ(seen(store).size(), 2u);
  // The permission is given back because files in a folder cannot be removed without it.
  std::filesystem::permissions(shared, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// Follows filesRead through a chain of changes, where each expected count builds on the one
// before: 5 at first, 6 after an edit, still 6 after a removal, 10 after a new title and 11 after
// a rewrite in place. A step added in the middle shifts all the later counts.
TEST(StoreLayout, SeesOutsideEditsAndRemovalsReadingAgainOnlyWhatChanged) {
  CalendarEnvironment env;
  std::string work = env.calendars + "/work";
  for (int i = 0; i < 5; ++i) {
    // Item i starts on March i + 1, so item 2 gets 20260303T090000Z and stands at index 2 of
    // seen(). The date is built with a single digit, which holds for days up to 9.
    writeItem(work, std::to_string(i) + ".ics", event(std::to_string(i), "2026030" + std::to_string(i + 1) + "T090000Z",
                                                      "Item " + std::to_string(i)));
  }
  auto store = std::make_shared<EKEventStore>();
  EXPECT_EQ(seen(store).size(), 5u);
  EXPECT_EQ(store->impl().filesRead, 5u);
  EXPECT_EQ(seen(store).size(), 5u);
  EXPECT_EQ(store->impl().filesRead, 5u);  // nothing changed, nothing read

  writeItem(work, "2.ics", event("2", "20260303T090000Z", "Item 2 edited"));
  auto after = seen(store);
  // One item was replaced, so one more file is read: 5 + 1 = 6. The other four are served from
  // what the store holds.
  EXPECT_EQ(store->impl().filesRead, 6u);
  EXPECT_EQ(after[2], "Item 2 edited@2026-03-03T09:00:00Z in work");

  std::filesystem::remove(work + "/4.ics");
  EXPECT_EQ(seen(store).size(), 4u);
  // The removed item vanishes from the results without another file being opened.
  EXPECT_EQ(store->impl().filesRead, 6u);

  // A new title remakes the calendar, so its items are read again to carry it.
  std::ofstream(work + "/displayname") << "Work";
  after = seen(store);
  EXPECT_EQ(after[0], "Item 0@2026-03-01T09:00:00Z in Work");
  // Four items are left after the removal, so 6 + 4 = 10. Reading the displayname itself is not in
  // this count.
  EXPECT_EQ(store->impl().filesRead, 10u);

  // Written in place, not renamed: the next search sees it all the same.
  std::ofstream(work + "/1.ics", std::ios::binary | std::ios::trunc)
      << calendarText("", event("1", "20260302T090000Z", "Item 1 rewritten in place"));
  after = seen(store);
  EXPECT_EQ(after[1], "Item 1 rewritten in place@2026-03-02T09:00:00Z in Work");
  // Just the rewritten item is read again, 10 + 1 = 11, and the repeated search below adds
  // nothing.
  EXPECT_EQ(store->impl().filesRead, 11u);
  EXPECT_EQ(seen(store), after);
  EXPECT_EQ(store->impl().filesRead, 11u);
}

// What fuzz targets check a round trip with: a long-lived store made to forget what it
// read finds what a new store finds, having read every file and item again.
TEST(StoreLayout, AStoreThatForgetsWhatItReadReadsEverythingAgain) {
  CalendarEnvironment env;
  env.writeCalendar("home.ics", "Home", event("h", "20260304T090000Z", "Home"));
  writeItem(env.calendars + "/work", "a.ics", event("a", "20260302T090000Z", "A"));
  writeItem(env.calendars + "/work", "b.ics", event("b", "20260303T090000Z", "B"));
  auto store = std::make_shared<EKEventStore>();
  const auto before = seen(store);
  ASSERT_EQ(before.size(), 3u);
  // One calendar file and two items: a calendar file counts as one read, just as an item does.
  EXPECT_EQ(store->impl().filesRead, 3u);
  // Forgetting drops the contents but not the counter, so the search after it brings the count
  // from 3 to 6 rather than back to 3.
  store->impl().forgetWhatWasRead();
  EXPECT_EQ(seen(store), before);
  EXPECT_EQ(store->impl().filesRead, 6u);
  // The new store counts its own reads, so the comparison leaves this store's filesRead at 6.
  EXPECT_EQ(seen(store), seen(std::make_shared<EKEventStore>()));
  EXPECT_EQ(store->impl().filesRead, 6u);  // nothing read twice once it is held again
}

// The new folder has an item with the same file name, UID and start as the old one. A store that
// went by the path alone could go on serving "Old A".
TEST(StoreLayout, AFolderReplacedWholeIsReadAgain) {
  CalendarEnvironment env;
  std::string work = env.calendars + "/work";
  writeItem(work, "a.ics", event("a", "20260302T090000Z", "Old A"));
  writeItem(work, "b.ics", event("b", "20260303T090000Z", "Old B"));
  auto store = std::make_shared<EKEventStore>();
  EXPECT_EQ(seen(store).size(), 2u);
  // A sync tool that rebuilds the folder elsewhere and moves it into place.
  std::string fresh = env.calendars + "/.work.new";
  // The dot keeps the half-built folder from counting as a calendar while it is being filled.
  writeItem(fresh, "a.ics", event("a", "20260302T090000Z", "New A"));
  // The old folder has to move aside first, as a rename onto a folder that is not empty fails. It
  // goes to a name with a leading dot, so its items do not show up a second time.
  std::filesystem::rename(work, env.calendars + "/.work.old");
  std::filesystem::rename(fresh, work);
  // "Old B" must be gone as well: the new folder has no b.ics, so nothing of the old one may be
  // carried over.
  EXPECT_EQ(seen(store), (std::vector<std::string>{"New A@2026-03-02T09:00:00Z in work"}));
}

// Three searches run on one store that has read nothing yet, while a writer keeps replacing an
// item in the same folder. No search may miss any of the 600 steady items.
TEST(StoreLayout, ReadsAFolderOfManyItemsWhileOthersSearchAndWrite) {
  CalendarEnvironment env;
  std::string big = env.calendars + "/big";
  std::filesystem::create_directories(big);
  constexpr int kItems = 600;  // enough for the items to be read ahead of the parsing
  for (int i = 0; i < kItems; ++i) {
    // Written directly without a rename, which is fine here because the store is made after the
    // loop.
    std::ofstream(big + "/" + std::to_string(i) + ".ics") << calendarText("", event(std::to_string(i), "20260302T090000Z", "Item"));
  }
  // A file that cannot be parsed lies among the items. It adds no event and must not stop the
  // others from being read.
  std::ofstream(big + "/broken.ics") << "not a calendar";
  auto store = std::make_shared<EKEventStore>();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // The item is replaced by a rename, so a search that meets it gets an old or a new version
    // whole, not a half-written one.
    for (int i = 0; !done; ++i) writeItem(big, "moving.ics", event("moving", "20260303T090000Z", "Moving " + std::to_string(i)));
  });
  std::vector<std::thread> searchers;
  std::atomic<int> complete{0};
  for (int t = 0; t < 3; ++t) {
    searchers.emplace_back([&] {
      auto found = seen(store);
      // At least 600 rather than exactly: the moving item may or may not be there when a search
      // looks, so both 600 and 601 are complete.
      if (found.size() >= static_cast<std::size_t>(kItems)) ++complete;
    });
  }
  // The searchers are joined before done is set, so the writer keeps going for as long as they
  // run. Joining the writer next makes the folder still for the exact counts below.
  for (auto& t : searchers) t.join();
  done = true;
  writer.join();
  EXPECT_EQ(complete, 3);
  // 600 steady items and the moving one make 601; the broken file adds nothing.
  EXPECT_EQ(seen(store).size(), static_cast<std::size_t>(kItems) + 1);
  // The count is taken after a search of the folder at rest, since how many reads the searches
  // above needed depends on timing.
  std::size_t reads = store->impl().filesRead;
  EXPECT_EQ(seen(store).size(), static_cast<std::size_t>(kItems) + 1);
  EXPECT_EQ(store->impl().filesRead, reads);  // nothing changed since: nothing read
}

// A save into a calendar file looks at the vdir folders afterwards, as searches do at
// the same time: the thread-sanitized build sees whether both keep to the store's lock.
TEST(StoreLayout, SavesIntoAFileWhileOthersSearchTheFolders) {
  CalendarEnvironment env;
  env.writeCalendar("Home.ics", "Home", "");
  for (const char* folder : {"work", "team"}) {
    // The folder's name also serves as UID and title, so the two items are distinct events.
    writeItem(env.calendars + "/" + folder, "a.ics", event(folder, "20260302T090000Z", folder));
  }
  auto store = std::make_shared<EKEventStore>();
  std::shared_ptr<EKCalendar> home;
  for (const auto& c : store->calendarsForEntityType(EKEntityTypeEvent)) {
    if (c->title() == "Home") home = c;
  }
  ASSERT_TRUE(home);
  constexpr int kSaves = 20;
  std::atomic<bool> saving{true};
  std::vector<std::thread> searchers;
  for (int t = 0; t < 2; ++t) {
    // What the searches find is thrown away. They are there to read the folders while the main
    // thread saves.
    searchers.emplace_back([&] {
      while (saving) seen(store);
    });
  }
  int saved = 0;
  for (int i = 0; i < kSaves; ++i) {
    auto e = EKEvent::eventWithEventStore(store);
    e->setCalendar(home);
    e->setTitle("Saved " + std::to_string(i));
    e->setStartDate(utc("2026-03-03T09:00Z"));
    e->setEndDate(utc("2026-03-03T10:00Z"));
    // A failed save is counted rather than asserted, because leaving the test here would skip the
    // joins, and destroying a running std::thread ends the process.
    if (store->saveEvent(e, EKSpanThisEvent, true, nullptr)) ++saved;
  }
  // Cleared after the last save, so the searches go on throughout the saves and then end by
  // themselves.
  saving = false;
  for (auto& t : searchers) t.join();
  EXPECT_EQ(saved, kSaves);
  // 20 saved events and the one item in each of the two folders make 22.
  EXPECT_EQ(seen(store).size(), static_cast<std::size_t>(kSaves) + 2);
}

// Makes seven changes from outside one after the other and expects one notification for each, even
// where a change takes several file operations, such as a new folder together with its first item.
TEST(StoreLayout, PostsOneChangeForEachOutsideChangeInItsFolders) {
  CalendarEnvironment env;
  std::string work = env.calendars + "/work";
  writeItem(work, "a.ics", event("a", "20260302T090000Z", "A"));
  auto store = std::make_shared<EKEventStore>();
  std::atomic<int> changes{0};
  // Its address serves as the observer's identity; the value is not used.
  int observer = 0;
  NSNotificationCenter::defaultCenter().addObserver(
      &observer, [&](const std::shared_ptr<NSNotification>& n) {
        // The registration below names no object, so the block itself sorts out notifications that
        // come from another store.
        if (n->object() == store) ++changes;
      }, EKEventStoreChangedNotification, nullptr);
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"item added", [&] { writeItem(work, "b.ics", event("b", "20260303T090000Z", "B")); }},
      {"item changed", [&] { writeItem(work, "a.ics", event("a", "20260302T090000Z", "A again")); }},
      {"item edited in place", [&] { std::ofstream(work + "/a.ics", std::ios::app) << "\r\n"; }},
      {"item removed", [&] { std::filesystem::remove(work + "/b.ics"); }},
      {"new calendar", [&] { writeItem(env.calendars + "/team", "t.ics", event("t", "20260304T090000Z", "T")); }},
      {"item in the new calendar", [&] { writeItem(env.calendars + "/team", "u.ics", event("u", "20260305T090000Z", "U")); }},
      {"calendar removed", [&] { std::filesystem::remove_all(env.calendars + "/team"); }},
  };
  int expected = 0;
  for (const auto& step : steps) {
    step.change();
    ++expected;
    // This waits for the first notification. Draining the watches afterwards gives a surplus one
    // the time to arrive, so the equality check catches both a missing and a doubled notification.
    EXPECT_TRUE(waitUntil([&] { return changes >= expected; })) << step.what;
    drainFolderWatches();
    EXPECT_EQ(changes, expected) << step.what;
    // Takes over the real count, so a step that failed does not make all the later ones fail too.
    expected = changes;
  }
  // A file that is no calendar changes nothing.
  std::ofstream(work + "/notes.txt") << "x";
  // There is no notification to wait for here, so the watches are drained before the count is
  // compared; checking at once would pass even if one were on its way.
  drainFolderWatches();
  EXPECT_EQ(changes, expected);
  // The block holds references to locals of this test, so it has to be gone before they are.
  NSNotificationCenter::defaultCenter().removeObserver(&observer);
}

// What changes nothing a search would find posts nothing: a touch (a new modification
// time only), a rewrite with the same bytes in place or renamed over the file, of a
// calendar file, a vdir item and a displayname the store has read. A real change after
// them is still one change.
TEST(StoreLayout, ATouchOrARewriteWithTheSameBytesPostsNothing) {
  CalendarEnvironment env;
  const std::string home = env.calendars + "/Home.ics", work = env.calendars + "/work";
  const std::string homeText = calendarText("Home", event("h", "20260302T080000Z", "Breakfast"));
  // Binary mode writes the bytes just as homeText has them, so the rewrites below reproduce the
  // file exactly.
  std::ofstream(home, std::ios::binary) << homeText;
  writeItem(work, "a.ics", event("a", "20260302T090000Z", "A"));
  const std::string itemText = readAll(work + "/a.ics");
  std::ofstream(work + "/displayname") << "Work\n";
  auto store = std::make_shared<EKEventStore>();
  ASSERT_EQ(seen(store).size(), 2u);  // read: the store holds both
  std::atomic<int> changes{0};
  int observer = 0;
  // Here the registration itself is limited to this store, so the block counts without looking at
  // the object.
  NSNotificationCenter::defaultCenter().addObserver(
      &observer, [&](const std::shared_ptr<NSNotification>&) { ++changes; }, EKEventStoreChangedNotification,
      store.get());
  auto touch = [](const std::string& path) {
    // Five seconds ahead of the present time, so the stamp differs even on a file system that
    // keeps times coarsely.
    auto later = std::filesystem::last_write_time(path) + std::chrono::seconds(5);
    std::filesystem::last_write_time(path, later);
  };
  // Truncating empties the file before the same bytes come back, so the file passes through a
  // state in which it is not a calendar. That must not be reported as a change.
  auto rewriteInPlace = [](const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  };
  auto rewriteRenamed = [](const std::string& path, const std::string& text) {
    std::ofstream(path + ".new", std::ios::binary) << text;  // not a calendar name while written
    std::filesystem::rename(path + ".new", path);
  };
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"calendar file touched", [&] { touch(home); }},
      {"calendar file rewritten in place", [&] { rewriteInPlace(home, homeText); }},
      {"calendar file rewritten and renamed", [&] { rewriteRenamed(home, homeText); }},
      {"item touched", [&] { touch(work + "/a.ics"); }},
      {"item rewritten in place", [&] { rewriteInPlace(work + "/a.ics", itemText); }},
      {"item rewritten and renamed", [&] { rewriteRenamed(work + "/a.ics", itemText); }},
      {"title touched", [&] { touch(work + "/displayname"); }},
  };
  for (const Step& step : steps) {
    step.change();
    drainFolderWatches();
    // The count is not reset between steps, so it has to stay at 0 through all seven.
    EXPECT_EQ(changes, 0) << step.what;
  }
  // Same UID and start with a new title. The count going from 0 to 1 shows that the observer was
  // listening all along and that the silence above was no accident.
  rewriteRenamed(work + "/a.ics", calendarText("", event("a", "20260302T090000Z", "A moved")));
  drainFolderWatches();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(seen(store).size(), 2u);
  NSNotificationCenter::defaultCenter().removeObserver(&observer);
}

}  // namespace
