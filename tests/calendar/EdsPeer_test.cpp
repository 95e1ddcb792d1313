// The calendar service and the tool over Evolution Data Server, judged by a second
// client of the same private EDS: what it adds is found, what they add it reads back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/calendar/CalendarPeerTesting.h"
#include "tests/calendar/EdsTesting.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/ToolRunner.h"
#include "zrkeel/ZREventKit.h"

namespace {

using namespace zrkeel::testing;

// The tool's meetings of the period, as "YYYY-MM-DD HH:MM title", sorted.
std::vector<std::string> toolMeetings(const char* from, const char* to) {
  auto tool = runTool({"calendar", "meetings", "--from", from, "--to", to, "--json"});
  EXPECT_EQ(tool.status, 0) << tool.err;
  std::vector<std::string> lines;
  // The pattern relies on title, organizer and startDate following each other in the JSON, and on
  // an organizer without a comma. Group 1 is the title, 2 the date and 3 the time, so a Review
  // starting at 2027-05-03T09:00 becomes "2027-05-03 09:00 Review".
  std::regex record(R"re("title": "([^"]*)", "organizer": [^,]*, "startDate": "(\d{4}-\d\d-\d\d)T(\d\d:\d\d))re");
  for (std::sregex_iterator it(tool.out.begin(), tool.out.end(), record), end; it != end; ++it) {
    lines.push_back((*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[1].str());
  }
  // The date leads each line, so sorting as text is sorting by time, and the result compares
  // directly with that of meetingLines.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Fixture for tests that need both the private EDS and the built tool. The tests use different
// months and calendar titles, so that events left by one cannot enter another's expected results.
class EdsPeer : public SharedEdsTest {
 protected:
  void SetUp() override {
    SharedEdsTest::SetUp();
    // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    if (toolPath().empty()) return skipForMissing("ZRKEEL_TOOL", "the test runner sets it to the path of the zrkeel tool");
  }
  // A service of this process, made now: it reads the calendars as they are.
  static std::shared_ptr<ZREventKit> service() {
    auto kit = ZREventKit::initWithToken();
    EXPECT_TRUE(kit);
    return kit;
  }
  // The peer's components of the calendar in the period, found through its own expansion.
  static Json componentTitled(const std::string& calendar, const std::string& summary, const char* from, const char* to) {
    // Two steps: the expanded instances give the uid that belongs to the summary, then the full
    // component is fetched by that uid.
    auto instances =
        peer({{{"op", "instances"}, {"calendar", calendar}, {"from", unixTime(from)}, {"to", unixTime(to)}}}).at(0);
    for (const auto& i : instances.value("instances", Json::array())) {
      if (i.value("summary", "") != summary) continue;
      auto got = peer({{{"op", "get"}, {"calendar", calendar}, {"uid", i.value("uid", "")}}}).at(0);
      if (!got.value("components", Json::array()).empty()) return got.at("components").at(0);
    }
    // Null when nothing matched; callers check is_object() before they use at(), which would throw
    // on it.
    return Json();
  }
};

TEST_F(EdsPeer, TheServiceAndTheToolFindTheMeetingsThePeerAdded) {
  std::string work = newCalendar("Meetings work");
  // Review carries its meeting number in the location and Sync in the description, while Lunch has
  // none and must not be found. The second "weekly" entry replaces the occurrence of 10 May with
  // one on 12 May.
  peer({add(work, vevent("room", "DTSTART:20270503T090000Z\r\nDTEND:20270503T100000Z\r\nSUMMARY:Review\r\n"
                                 "LOCATION:Room m12-345-678\r\nORGANIZER;CN=Ann Lee:mailto:ann@example.com\r\n")),
        add(work, vevent("weekly", "DTSTART;TZID=America/New_York:20270301T090000\r\n"
                                   "DTEND;TZID=America/New_York:20270301T093000\r\nRRULE:FREQ=WEEKLY;COUNT=12\r\n"
                                   "SUMMARY:Sync\r\nDESCRIPTION:dial m1-2-3\r\n")),
        add(work, vevent("weekly", "RECURRENCE-ID;TZID=America/New_York:20270510T090000\r\n"
                                   "DTSTART;TZID=America/New_York:20270512T140000\r\n"
                                   "DTEND;TZID=America/New_York:20270512T143000\r\nSUMMARY:Sync moved\r\n"
                                   "DESCRIPTION:dial m1-2-3\r\n")),
        add(work, vevent("plain", "DTSTART:20270504T120000Z\r\nDTEND:20270504T130000Z\r\nSUMMARY:Lunch\r\n"))});
  // New York is four hours behind UTC in May, so 09:00 there is 13:00 here and the moved 14:00 is
  // 18:00. Twelve weekly occurrences from 1 March end on 17 May, the last line; 10 May is missing
  // because its occurrence was moved.
  const std::vector<std::string> expected{"2027-05-03 09:00 Review", "2027-05-03 13:00 Sync",
                                          "2027-05-12 18:00 Sync moved", "2027-05-17 13:00 Sync"};
  auto kit = service();
  EXPECT_EQ(meetingLines(*kit, "2027-05-03T00:00Z", "2027-05-20T00:00Z"), expected);
  EXPECT_EQ(toolMeetings("2027-05-03T00:00Z", "2027-05-20T00:00Z"), expected);
  // The organizer's name comes through too.
  kit->findMeetingEventsWithStartDate(utc("2027-05-03T00:00Z"), utc("2027-05-04T00:00Z"), [](const auto& found) {
    // The assertion leaves only this lambda, but that is enough to protect the indexing below. The
    // one-day period holds Review at 09:00 and Sync at 13:00, and found[0] relies on the earlier
    // one coming first.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->organizer(), "Ann Lee");
    // The number alone is expected, without the word Room before it in the location.
    EXPECT_EQ(found[0]->meetingId(), "m12-345-678");
  });
}

TEST_F(EdsPeer, TheServiceAddsToTheDesktopsDefaultCalendarWhereThePeerReadsItBack) {
  // The line break checks that multi-line notes survive the escaping iCalendar text needs.
  const std::string notes = "Join https://meet.example.com/m98-765-432\nBring the slides";
  service()->addEventToCalendar("Added by the service", utc("2027-06-01T08:30Z"), utc("2027-06-01T09:45Z"), notes);
  // No calendar was named when adding, so finding the event in system-calendar shows that the
  // default was used.
  Json c = componentTitled("system-calendar", "Added by the service", "2027-06-01T00:00Z", "2027-06-02T00:00Z");
  ASSERT_TRUE(c.is_object()) << "the peer does not see the event in Personal";
  EXPECT_EQ(c.value("description", ""), notes);
  EXPECT_EQ(c.at("dtstart").value("value", ""), "20270601T083000Z");
  EXPECT_EQ(c.at("dtend").value("value", ""), "20270601T094500Z");
  EXPECT_NE(c.value("uid", "").find("@zrkeel"), std::string::npos) << c.dump();
}

TEST_F(EdsPeer, TheToolListsEdsCalendarsAndAddsToTheOneItNames) {
  std::string work = newCalendar("Tool work");
  auto list = runTool({"calendar", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  // The columns are separated by tabs: title, source, identifier, whether it takes events, and who
  // keeps it. A further "default" column follows only for the default calendar, so the newline
  // right after "kept by EDS" also checks that this one is not it.
  EXPECT_NE(list.out.find("Tool work\tEDS\t" + work + "\tsaves\tkept by EDS\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Personal\tEDS\tsystem-calendar\tsaves\tkept by EDS\tdefault\n"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("Birthdays & Anniversaries\tEDS\tbirthdays\tread-only\tkept by EDS\n"),
            std::string::npos)
      << list.out;

  // The calendar is chosen by title, while the confirmation also prints its identifier, which the
  // peer then uses to look the event up.
  auto added = runTool({"calendar", "add", "--title", "Tool meeting m5-6-7", "--start", "2027-07-01T10:00Z", "--end",
                        "2027-07-01T11:00Z", "--notes", "from the tool", "--calendar", "Tool work"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.out.find("to calendar Tool work (" + work + ")"), std::string::npos) << added.out;
  Json c = componentTitled(work, "Tool meeting m5-6-7", "2027-07-01T00:00Z", "2027-07-02T00:00Z");
  ASSERT_TRUE(c.is_object());
  EXPECT_EQ(c.value("description", ""), "from the tool");
  EXPECT_EQ(c.at("dtstart").value("value", ""), "20270701T100000Z");

  // The birthdays calendar was listed as read-only, so the tool must fail with a message and a
  // nonzero status instead of reporting an event as added.
  auto refused = runTool({"calendar", "add", "--title", "t", "--start", "2027-07-01T10:00Z", "--end", "2027-07-01T11:00Z",
                          "--calendar", "Birthdays & Anniversaries"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("takes no new events"), std::string::npos) << refused.err;
}

TEST_F(EdsPeer, TheToolsWatchPrintsALineForThePeersChange) {
  std::string work = newCalendar("Watched work");
  std::filesystem::create_directories(env().config + "/zrkeel");
  // Access is recorded as authorized before the tool starts, since the watch runs without anyone
  // to answer a question.
  std::ofstream(env().config + "/zrkeel/calendar-access.conf") << "[Application zrkeel]\nEvents=authorized\n";
  TemporaryDirectory folder;
  // The output goes to files because the child keeps running while the test polls what it has
  // printed so far.
  std::string out = folder.file("watch.out"), err = folder.file("watch.err");
  ChildSetup setup;
  setup.output.path = out;
  setup.error.path = err;
  pid_t watch = startChild({toolPath(), "calendar", "watch"}, setup);
  // The kill below depends on a positive pid: 0 would signal the test's own process group, and -1
  // every process it may signal.
  ASSERT_GT(watch, 0);
  EXPECT_TRUE(waitUntil([&] { return readAll(err).find("Evolution Data Server") != std::string::npos; },
                        std::chrono::seconds(20)))
      << readAll(err);
  // The tool has read EDS when it says it watches; the peer's change comes after.
  peer({add(work, vevent("w", "DTSTART:20270801T090000Z\r\nDTEND:20270801T100000Z\r\nSUMMARY:Watched\r\n"))});
  EXPECT_TRUE(waitUntil([&] { return readAll(out).find("calendar store changed") != std::string::npos; },
                        std::chrono::seconds(20)))
      << readAll(out);
  // An interrupt is the normal way to end the watch, so the tool must handle it and exit with 0,
  // not die of the signal.
  kill(watch, SIGINT);
  auto status = waitForChild(watch, std::chrono::seconds(10));
  // Empty if the child has not ended within ten seconds, so it is checked before being
  // dereferenced.
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// An install whose zrkeel/ folder lacks the EDS module: the tool's library is copied
// alone into a folder of its own and loaded from there.
TEST_F(EdsPeer, WithoutItsModuleTheToolSaysEdsCouldNotBeLoadedAndReadsTheFolder) {
  // One calendar in EDS and one in the folder: the first must vanish from the output and the
  // second stay when the module is missing.
  newCalendar("Kept by EDS");
  env().writeCalendar("desk.ics", "Desk", "");
  TemporaryDirectory install;
  // The copy is named by its soname because that is the name the dynamic loader searches for in
  // LD_LIBRARY_PATH.
  std::filesystem::copy_file(ZRKEEL_LIBRARY, install.file(ZRKEEL_LIBRARY_SONAME));
  const std::vector<std::string> withoutModule{"LD_LIBRARY_PATH=" + install.path()};

  auto status = runTool({"calendar", "status"}, withoutModule);
  ASSERT_EQ(status.status, 0) << status.err;
  // The module is expected in zrkeel/ beside the loaded library, so the path in the message also
  // proves that the copy was the one in use.
  EXPECT_NE(status.out.find("evolution data server: not read (the session has it, but it could not be loaded: "
                            "cannot load " + install.file("zrkeel/eds.so")),
            std::string::npos)
      << status.out;
  EXPECT_NE(status.out.find("calendar: Desk (file "), std::string::npos) << status.out;
  EXPECT_EQ(status.out.find("Kept by EDS"), std::string::npos) << status.out;

  auto list = runTool({"calendar", "list"}, withoutModule);
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Desk\tfile\t"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("\tEDS\t"), std::string::npos) << list.out;
  // The omission is reported on the error stream, which leaves the tab-separated list on standard
  // output to calendars alone.
  EXPECT_NE(list.err.find("left out Evolution Data Server: it could not be loaded: cannot load "), std::string::npos)
      << list.err;

  // The same tool with its library where the build put it, its modules beside it.
  auto read = runTool({"calendar", "status"});
  // The counterpart to the run above: with only the library path changed back, EDS is read, so the
  // earlier message came from the lone copy and not from the session.
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("evolution data server: read\n"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("calendar: Kept by EDS (EDS "), std::string::npos) << read.out;
}

}  // namespace
