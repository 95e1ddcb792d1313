// The store's vdir calendars as khal, a calendar program that reads the same folders,
// sees them.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/calendar/CalendarPeerTesting.h"
#include "zrkeel/platform/foundation/NSNotificationCenter.h"
#include "tests/support/ToolRunner.h"

namespace {

using namespace zrkeel::testing;

class KhalPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = env_.calendars + "/work";
    team_ = env_.calendars + "/team";
    writeItem(work_, "standup.ics",
              itemEvent("standup", ":20260302T090000Z", "Standup", "LOCATION:m12-345-678\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n") +
                  itemEvent("standup", ":20260309T113000Z", "Standup moved",
                            "LOCATION:m12-345-678\r\nRECURRENCE-ID:20260309T090000Z\r\n"));
    writeItem(work_, "review.ics", itemEvent("review", ":20260303T140000Z", "Review", "DESCRIPTION:dial m1-2-3\r\n"));
    writeItem(work_, "lunch.ics", itemEvent("lunch", ":20260304T120000Z", "Lunch"));
    std::ofstream(work_ + "/displayname") << "Work\n";
    writeItem(team_, "planning.ics", itemEvent("planning", ";TZID=Europe/Berlin:20260305T100000", "Planning m4-5-6"));
    writeItem(team_, "offsite.ics", itemEvent("offsite", ":20260306T080000Z", "Offsite"));

    std::filesystem::create_directories(env_.config + "/khal");
    std::ofstream(env_.config + "/khal/config")
        << "[calendars]\n[[work]]\npath = " << work_ << "\ntype = calendar\n[[team]]\npath = " << team_
        << "\ntype = calendar\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
           "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
           "local_timezone = UTC\ndefault_timezone = UTC\n";
    policy_ = std::make_shared<FakePolicy>(EKAuthorizationStatusAuthorized);
    EKAuthorizationPolicy::setCurrentPolicy(policy_);
    kit_ = ZREventKit::initWithToken();
    ASSERT_TRUE(kit_);
  }

  std::vector<std::string> khalList() {
    auto r = runPeer({"khal", "list", "--format", "{start} {title}", "--day-format", "", "2026-03-01", "2026-03-31"},
                     env_.peer);
    EXPECT_EQ(r.status, 0) << r.err;
    return sortedLines(r.out);
  }

  PeerEnvironment env_;
  std::string work_, team_;
  std::shared_ptr<FakePolicy> policy_;
  std::shared_ptr<ZREventKit> kit_;
};

TEST_F(KhalPeer, ListsTheToolsMeetingsAndTheEventsWithoutIdentifiers) {
  // The tool's meetings, as "YYYY-MM-DD HH:MM title".
  auto tool = runTool({"calendar", "meetings", "--from", "2026-03-01", "--to", "2026-03-31", "--json"}, env_.peer);
  ASSERT_EQ(tool.status, 0) << tool.err;
  std::vector<std::string> expected;
  std::regex record(R"re("title": "([^"]*)", "organizer": [^,]*, "startDate": "(\d{4}-\d\d-\d\d)T(\d\d:\d\d))re");
  for (std::sregex_iterator it(tool.out.begin(), tool.out.end(), record), end; it != end; ++it) {
    expected.push_back((*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[1].str());
  }
  EXPECT_EQ(expected.size(), 5u) << tool.out;
  expected.push_back("2026-03-04 12:00 Lunch");
  expected.push_back("2026-03-06 08:00 Offsite");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(khalList(), expected);
  EXPECT_EQ(meetingLines(*kit_, "2026-03-01T00:00Z", "2026-03-31T00:00Z"),
            (std::vector<std::string>{"2026-03-02 09:00 Standup", "2026-03-03 14:00 Review",
                                      "2026-03-05 09:00 Planning m4-5-6", "2026-03-09 11:30 Standup moved",
                                      "2026-03-16 09:00 Standup"}));
}

TEST_F(KhalPeer, SeesAnEventAddedThroughTheLibrary) {
  env_.setDefaultCalendar("Work");
  kit_->addEventToCalendar("Added m9-9-9", utc("2026-03-07T09:00Z"), utc("2026-03-07T10:00Z"), "from the library");
  auto lines = khalList();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "2026-03-07 09:00 Added m9-9-9"), lines.end())
      << ::testing::PrintToString(lines);
  auto r = runPeer({"khal", "list", "--format", "{calendar} {description}", "--day-format", "", "2026-03-07", "1d"},
                   env_.peer);
  EXPECT_EQ(r.out, "work from the library\n") << r.err;
}

TEST_F(KhalPeer, AnEventKhalMakesIsFoundAndAnnouncedOnce) {
  std::atomic<int> changes{0};
  int observer = 0;
  NSNotificationCenter::defaultCenter().addObserver(
      &observer, [&](const std::shared_ptr<NSNotification>&) { ++changes; }, ZREventStoreChanged(), nullptr);
  auto made = runPeer({"khal", "new", "-a", "team", "2026-03-10", "14:00", "15:00", "Khal made", "::", "call m7-8-9"},
                      env_.peer);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(waitUntil([&] { return changes >= 1; }));
  drainFolderWatches();
  EXPECT_EQ(changes, 1);
  NSNotificationCenter::defaultCenter().removeObserver(&observer);
  auto lines = meetingLines(*kit_, "2026-03-10T00:00Z", "2026-03-11T00:00Z");
  EXPECT_EQ(lines, (std::vector<std::string>{"2026-03-10 14:00 Khal made"}));
}

// The tool's all-day and zoned events, and its times at daylight-saving changes, are
// where khal puts the events it makes itself from the same days and times: khal lists
// both alike, and so does the store. (At the autumn overlap khal reads 01:30 in New
// York as the second instant, against RFC 5545; the tool writes there what khal writes
// itself, so the two still agree.)
TEST_F(KhalPeer, ListsTheToolsAllDayAndZonedEventsAsItsOwn) {
  struct Case {
    const char* title;
    std::vector<std::string> khal;  // the times, as khal new takes them
    std::vector<std::string> tool;  // the same as calendar add options
  } cases[] = {
      {"Holiday", {"2027-03-08", "2027-03-10"}, {"--start", "2027-03-08", "--end", "2027-03-10"}},
      {"Day off", {"2027-03-12"}, {"--start", "2027-03-12"}},
      {"Standup", {"2027-03-08", "09:00", "09:15", "America/New_York"},
       {"--start", "2027-03-08T09:00", "--end", "2027-03-08T09:15", "--zone", "America/New_York"}},
      {"Gap", {"2027-03-14", "02:30", "03:45", "America/New_York"},
       {"--start", "2027-03-14T02:30[America/New_York]", "--end", "2027-03-14T03:45[America/New_York]"}},
      {"Overlap", {"2027-11-07", "01:30", "02:30", "America/New_York"},
       {"--start", "2027-11-07T01:30", "--end", "2027-11-07T02:30", "--zone", "America/New_York"}},
      {"Berlin", {"2027-10-31", "02:30", "04:00", "Europe/Berlin"},
       {"--start", "2027-10-31T02:30[Europe/Berlin]", "--end", "2027-10-31T04:00[Europe/Berlin]"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> khal = {"khal", "new", "-a", "team"};
    khal.insert(khal.end(), c.khal.begin(), c.khal.end());
    khal.push_back(std::string("khal ") + c.title);
    auto made = runPeer(khal, env_.peer);
    ASSERT_EQ(made.status, 0) << c.title << ": " << made.err;
    std::vector<std::string> tool = {"calendar", "add", "--calendar", "Work",
                                     "--title", std::string("tool ") + c.title};
    tool.insert(tool.end(), c.tool.begin(), c.tool.end());
    auto added = runTool(tool, env_.peer);
    ASSERT_EQ(added.status, 0) << c.title << ": " << added.err;
  }
  // khal's lines of each event, with the maker's name left out: "khal Gap" and "tool
  // Gap" must give the same lines.
  auto listed = runPeer({"khal", "list", "--format", "{start} {end} {all-day} {title}", "--day-format", "",
                         "2027-03-01", "2027-12-01"},
                        env_.peer);
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::map<std::string, std::vector<std::string>> byMaker;  // "khal" or "tool" -> lines
  for (const std::string& line : sortedLines(listed.out)) {
    for (const char* maker : {"khal ", "tool "}) {
      std::size_t at = line.find(maker);
      if (at != std::string::npos) byMaker[std::string(maker, 4)].push_back(line.substr(0, at) + line.substr(at + 5));
    }
  }
  EXPECT_EQ(byMaker["tool"], byMaker["khal"]);
  EXPECT_EQ(byMaker["tool"].size(), 8u) << listed.out;  // Holiday shows on each of its three days
  // The store reads the tool's events back as RFC 5545 says. (Not khal's: khal writes
  // its VTIMEZONEs' changes at the wall-clock time after them, an hour late, and the
  // store reads an item by its own VTIMEZONE.)
  std::vector<std::string> stored;
  auto store = std::make_shared<EKEventStore>();
  for (const auto& e : store->eventsMatchingPredicate(store->predicateForEventsWithStartDate(
           utc("2027-03-01T00:00Z"), utc("2027-12-01T00:00Z"), std::nullopt))) {
    if (!e->title() || !e->title()->starts_with("tool ")) continue;
    stored.push_back(e->title()->substr(5) + " " + NSDateISO8601String(*e->startDate(), true) + " " +
                     NSDateISO8601String(*e->endDate(), true) + (e->isAllDay() ? " all day" : ""));
  }
  EXPECT_EQ(stored, (std::vector<std::string>{
                        "Holiday 2027-03-08T00:00:00Z 2027-03-11T00:00:00Z all day",
                        "Standup 2027-03-08T14:00:00Z 2027-03-08T14:15:00Z",
                        "Day off 2027-03-12T00:00:00Z 2027-03-13T00:00:00Z all day",
                        "Gap 2027-03-14T07:30:00Z 2027-03-14T07:45:00Z",
                        "Berlin 2027-10-31T00:30:00Z 2027-10-31T03:00:00Z",
                        "Overlap 2027-11-07T05:30:00Z 2027-11-07T07:30:00Z",
                    }));
}

}  // namespace
