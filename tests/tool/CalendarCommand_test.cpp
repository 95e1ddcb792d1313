/*
 * Drives the calendar command from outside and checks its exact output, its exit status and the
 * files it leaves in the store. The fixture points the tool at a temporary store and configuration
 * through environment variables, which each run inherits from the test process. The tests pass a
 * shell-quoted line to run() and compare what comes back, except the watch test, which spawns the
 * tool itself because it must stay alive while files change. Where a test needs calendars or
 * access answers that add does not make, it writes those files itself before the tool runs.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ImageTesting.h"
#include "tests/support/MissingParts.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WaitUntil.h"

// POSIX leaves this for the program to declare. The watch test hands it to posix_spawn, so the
// child sees the variables that SetUp sets.
extern char** environ;

namespace {

using zrkeel::testing::TemporaryDirectory;

// Reads a whole file. One that cannot be opened gives an empty string, so a missing file shows up
// as a failed comparison, and a poll on it simply goes on.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs zrkeel with the arguments (already quoted for the shell) on a temporary store.
class CalendarCommand : public ::testing::Test {
 protected:
  // These variables are set in the test process itself and stay set after the test, so each test
  // sets them all again. That matters for TZ, which one test changes to America/New_York: without
  // the reset, expectations in +00:00 would depend on the order of the tests. The calendars
  // directory is named here but not created.
  void SetUp() override {
    const char* tool = std::getenv("ZRKEEL_TOOL");
    if (!tool) return zrkeel::testing::skipForMissing("ZRKEEL_TOOL", "the test runner sets it to the path of the zrkeel tool");
    tool_ = tool;
    setenv("ZRKEEL_CALENDAR_DIR", dir_.file("calendars").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", dir_.file("system").c_str(), 1);
    setenv("TZ", "UTC", 1);
    setenv("ZRKEEL_CALENDAR_SOURCES", "folder", 1);  // never the EDS of the session the tests run in
  }
  // Joins the words into one command line for the shell, which is why titles with spaces or quotes
  // and the $(printf ...) arguments are quoted by the caller. An empty string runs the calendar
  // command with no subcommand.
  zrkeel::testing::ToolResult run(const std::string& args) {
    return zrkeel::testing::runToolCommandLine("calendar " + args);
  }
  TemporaryDirectory dir_;
  std::string tool_;
};

TEST_F(CalendarCommand, AddsAnEventAndListsItAsAMeeting) {
  // The start has no offset and is read in the local zone, UTC here, so it prints as +00:00 like
  // the end, which gives its offset. The title has quotes for the JSON below to escape, and the id
  // that meetings is to find inside it.
  auto added = run("add --title 'Sync \"m1-22-333\"' --start 2026-03-02T09:00 --end 2026-03-02T09:30+00:00 --notes n");
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "added: Sync \"m1-22-333\", 2026-03-02T09:00:00+00:00 to 2026-03-02T09:30:00+00:00, to calendar "
                       "Calendar (" + dir_.file("calendars/Calendar.ics") + ")\n");

  auto json = run("meetings --from 2026-03-02 --to 2026-03-03 --json");
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "[\n  {\"meetingId\": \"m1-22-333\", \"title\": \"Sync \\\"m1-22-333\\\"\", \"organizer\": null, "
            "\"startDate\": \"2026-03-02T09:00:00+00:00\"}\n]\n");
  auto none = run("meetings --from 2026-04-01 --to 2026-04-02 --json");
  EXPECT_EQ(none.out, "[]\n");

  auto status = run("status");
  EXPECT_EQ(status.status, 0);
  EXPECT_NE(status.out.find("access: authorized (3)"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("calendar: Calendar"), std::string::npos) << status.out;
}

// Every refusal is one line on standard error, and nothing on standard output: bad
// arguments exit with 2, a save the store refuses with 1.
TEST_F(CalendarCommand, RefusalsSayWhatIsWrongInOneLineOnStandardError) {
  // Shared by the rows whose text has none of the accepted forms, such as an hour without minutes.
  // A well-formed day that does not exist, such as 2026-02-29, gets a different message.
  const std::string forms =
      "expected a day (2027-03-08), a time (2027-03-08T09:00, 2027-03-08T09:00:00-05:00) or a time in a zone "
      "(2027-03-08T09:00[America/New_York])";
  const std::string times = " --start 2026-03-02T09:00 --end 2026-03-02T10:00";
  // Some rows turn on arithmetic. 0001-01-01T00:30+01:00 is 23:30 UTC on the day before, which
  // falls outside the year 0001. Berlin is at +01:00 in December and early March, so an offset of
  // -05:00 contradicts the zone. The shell's $(...) drops line breaks at the end of its output, so
  // the control characters stand in the middle of the text. Status 1 marks the rows where the
  // arguments are well formed but the store cannot take the event.
  struct Case {
    std::string args;
    std::string err;
    int status;
  } cases[] = {
      {"meetings --from 2026-13-01 --to 2026-12-02", "bad date '2026-13-01' for --from: there is no such day", 2},
      {"meetings --from 2026-12-01 --to 2026-12-02T10", "bad date '2026-12-02T10' for --to: " + forms, 2},
      {"meetings --from '2026-12-01[Europe/Nowhere]' --to 2026-12-02",
       "unknown time zone 'Europe/Nowhere': give a name of the zone database, for example America/New_York or "
       "Europe/Berlin", 2},
      {"meetings --from '2026-12-01T09:00-05:00[Europe/Berlin]' --to 2026-12-02",
       "--from 2026-12-01T09:00-05:00[Europe/Berlin] is no time of Europe/Berlin, whose clocks are at +01:00 then, "
       "not -05:00", 2},
      {"meetings --from 2026-03-02 --to 2026-03-01", "--from 2026-03-02 is later than --to 2026-03-01", 2},
      {"frobnicate", "unknown calendar command 'frobnicate': expected status, list, create, add, meetings or watch", 2},
      {"", "give one of status, list, create, add, meetings, watch", 2},
      {"status --json", "option --json does not apply to 'status'", 2},
      {"add --start 2026-03-01 --end 2026-03-02", "missing option --title", 2},
      {"add --title t" + times + " extra", "unexpected argument 'extra'", 2},
      {"add --title t --start 2026-03-02T10:00 --end 2026-03-02T09:00",
       "--end 2026-03-02T09:00 is before --start 2026-03-02T10:00", 2},
      {"add --title \"$(printf 'a\\rb')\"" + times,
       "--title holds a carriage return, which a calendar file cannot keep", 2},
      {"add --title t --notes \"$(printf 'x\\ry')\"" + times,
       "--notes holds a carriage return, which a calendar file cannot keep", 2},
      {"add --title t --start 2026-03-01T25:00 --end 2026-03-01T10:00",
       "bad date '2026-03-01T25:00' for --start: there is no such day or time", 2},
      {"add --title t --start 2026-02-29", "bad date '2026-02-29' for --start: there is no such day", 2},
      {"add --title t --start 2026-03-02T09 --end 2026-03-02T10:00",
       "bad date '2026-03-02T09' for --start: " + forms, 2},
      {"add --title t --start 2026-03-02T09:00.5 --end 2026-03-02T10:00",
       "bad date '2026-03-02T09:00.5' for --start: " + forms, 2},
      {"add --title t --start '2026-03-02T09:00[Europe/Berlin' --end 2026-03-02T10:00",
       "bad date '2026-03-02T09:00[Europe/Berlin' for --start: " + forms, 2},
      {"add --title t --start 2026-03-02T09:00",
       "give --end too (a day alone for --start makes an all-day event of that day)", 2},
      {"add --title t --start 2026-03-02 --end 2026-03-02T10:00",
       "--start and --end must both be days (an all-day event) or both be times", 2},
      {"add --title t --start 2026-03-03 --end 2026-03-02",
       "--end 2026-03-02 is before --start 2026-03-03 (--end is the last day)", 2},
      {"add --title t --start 2026-03-02 --zone Europe/Berlin",
       "a zone does not apply to an all-day event (--start and --end are days): its days are the same days in every "
       "zone", 2},
      {"add --title t" + times + " --zone Europe/Nowhere",
       "unknown time zone 'Europe/Nowhere': give a name of the zone database, for example America/New_York or "
       "Europe/Berlin", 2},
      {"add --title t" + times + " --zone +01:00",
       "unknown time zone '+01:00': give a name of the zone database, for example America/New_York or "
       "Europe/Berlin",
       2},
      {"add --title t --start '2026-03-02T09:00[Europe/Paris]' --end 2026-03-02T10:00 --zone Europe/Berlin",
       "--start names the zone Europe/Paris but --zone names Europe/Berlin: an event has one zone", 2},
      {"add --title t --start '2026-03-02T09:00[Europe/Paris]' --end '2026-03-02T10:00[Europe/Berlin]'",
       "--end names the zone Europe/Berlin but --start names Europe/Paris: an event has one zone", 2},
      {"add --title t --start 2026-03-02T09:00-05:00 --end 2026-03-02T10:00 --zone Europe/Berlin",
       "--start 2026-03-02T09:00-05:00 is no time of Europe/Berlin, whose clocks are at +01:00 then, not -05:00", 2},
      {"add --title t" + times + " --calendar Nowhere",
       "no calendar titled 'Nowhere' (zrkeel calendar list shows them; zrkeel calendar create TITLE makes one)", 1},
      // The store's own refusal, in plain words rather than its error's dump.
      {"add --title t --start 0001-01-01T00:30+01:00 --end 0001-01-01T02:00Z",
       "the event's times must lie in the years 0001 to 9999, which a calendar file can hold", 1},
      {"create", "give the new calendar's title: zrkeel calendar create TITLE", 2},
      {"create ''", "the calendar's title is empty", 2},
      {"create ' Work'", "the calendar's title starts or ends with a space, which its displayname file would lose", 2},
      {"create \"$(printf 'Two\\nlines')\"", "the calendar's title holds a control character (a line break, a tab)", 2},
      {"create Work Home", "unexpected argument 'Home'", 2},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, "zrkeel calendar: " + c.err + "\n") << c.args;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.file("calendars/Calendar.ics")));
}

// What add prints for each kind of time, in the zone the event keeps, and the note for
// a time at a daylight-saving change (the local zone is UTC here).
TEST_F(CalendarCommand, AddsAllDayZonedAndExactTimesAndSaysHowItReadThem) {
  // err holds the text of the note without its prefix, empty where no note is expected. In New
  // York 02:30 on 2027-03-14 does not exist, and the one-hour gap makes it 03:30 at -04:00. 01:30
  // on 2027-11-07 comes twice, first at -04:00 and then at -05:00; giving the offset picks one, so
  // the last row has no note.
  struct Case {
    std::string args;
    std::string out;
    std::string err;
  } cases[] = {
      {"--start 2027-03-08 --end 2027-03-10", "all day 2027-03-08 to 2027-03-10", ""},
      {"--start 2027-03-12", "all day 2027-03-12 to 2027-03-12", ""},
      {"--start 2027-03-08T09:00 --end 2027-03-08T09:30 --zone America/New_York",
       "2027-03-08T09:00:00-05:00[America/New_York] to 2027-03-08T09:30:00-05:00[America/New_York]", ""},
      {"--start 2027-03-08T09:00:00-05:00 --end 2027-03-08T14:30Z",
       "2027-03-08T14:00:00+00:00 to 2027-03-08T14:30:00+00:00", ""},
      {"--start '2027-03-14T02:30[America/New_York]' --end '2027-03-14T04:00[America/New_York]'",
       "2027-03-14T03:30:00-04:00[America/New_York] to 2027-03-14T04:00:00-04:00[America/New_York]",
       "--start 2027-03-14T02:30[America/New_York] falls in the hour that America/New_York skips as its clocks go "
       "forward: taken as 2027-03-14T03:30:00-04:00 (EDT), moved forward by the gap as RFC 5545 reads such times"},
      {"--start 2027-11-07T01:30 --end 2027-11-07T03:00 --zone America/New_York",
       "2027-11-07T01:30:00-04:00[America/New_York] to 2027-11-07T03:00:00-05:00[America/New_York]",
       "--start 2027-11-07T01:30 happens twice in America/New_York as its clocks go back: taken as the first, "
       "2027-11-07T01:30:00-04:00 (EDT), as RFC 5545 reads such times (2027-11-07T01:30-05:00 is the second)"},
      {"--start 2027-11-07T01:30-05:00 --end 2027-11-07T03:00 --zone America/New_York",
       "2027-11-07T01:30:00-05:00[America/New_York] to 2027-11-07T03:00:00-05:00[America/New_York]", ""},
  };
  for (const Case& c : cases) {
    auto r = run("add --title T " + c.args);
    EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "added: T, " + c.out + ", to calendar Calendar (" + dir_.file("calendars/Calendar.ics") + ")\n")
        << c.args;
    // An expected note is compared with all of standard error, so a row with empty err also proves
    // that nothing was said.
    EXPECT_EQ(r.err, c.err.empty() ? "" : "zrkeel calendar: note: " + c.err + "\n") << c.args;
  }
  std::string saved = slurp(dir_.file("calendars/Calendar.ics"));
  // The last day given is inclusive but DTEND is the day after: 2027-03-10 is saved as 20270311,
  // and the single day 2027-03-12 ends on 20270313. Offsets without a zone become UTC, so
  // 09:00-05:00 is 140000Z. The second 01:30, at -05:00, is 063000Z. The line ends are part of
  // each search, so a longer value does not match.
  for (const char* line : {"DTSTART;VALUE=DATE:20270308\r\nDTEND;VALUE=DATE:20270311\r\n",
                           "DTSTART;VALUE=DATE:20270312\r\nDTEND;VALUE=DATE:20270313\r\n",
                           "DTSTART;TZID=America/New_York:20270308T090000\r\n",
                           "DTSTART:20270308T140000Z\r\n", "DTSTART;TZID=America/New_York:20270314T033000\r\n",
                           "DTSTART;TZID=America/New_York:20271107T013000\r\n",
                           // The second 01:30 is no wall-clock time a reader would take for it.
                           "DTSTART:20271107T063000Z\r\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
  }
}

// The period's ends are read as add reads times: a wall-clock time the clocks skip moves
// forward by the gap (02:30 on the spring-forward day is 03:30 EDT, so the meeting at
// 03:10 is before it), and days, offsets and zones in brackets name instants.
TEST_F(CalendarCommand, MeetingsReadsItsPeriodAsAddReadsTimes) {
  std::filesystem::create_directories(dir_.file("calendars"));
  // Clocks go forward at 07:00 UTC that day, so the events at 07:10 and 07:40 UTC are at 03:10 and
  // 03:40 EDT, one on each side of the 03:30 that the skipped 02:30 becomes.
  std::ofstream(dir_.file("calendars/spring.ics"), std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
         "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20270314T071000Z\r\nSUMMARY:Early m1-1-1\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20270314T074000Z\r\nSUMMARY:Late m2-2-2\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
  setenv("TZ", "America/New_York", 1);
  auto skipped = run("meetings --from 2027-03-14T02:30 --to 2027-03-15");
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_EQ(skipped.out, "2027-03-14T03:40:00-04:00  m2-2-2  Late m2-2-2\n");
  EXPECT_EQ(skipped.err,
            "zrkeel calendar: note: --from 2027-03-14T02:30 falls in the hour that the local zone (America/New_York) "
            "skips as its clocks go forward: taken as 2027-03-14T03:30:00-04:00 (EDT), moved forward by the gap as "
            "RFC 5545 reads such times\n");
  // In UTC the second row runs from 23:00 the day before to 07:20 and takes the 07:10 meeting
  // alone. The third runs from 07:30 to 08:00 and takes the 07:40 one. The fourth runs from 07:00
  // to 07:30 and takes the 07:10 one.
  struct Case {
    std::string period;
    std::string ids;
  } cases[] = {
      {"--from 2027-03-14 --to 2027-03-15", "m1-1-1 m2-2-2"},
      {"--from '2027-03-14[Europe/Berlin]' --to '2027-03-14T08:20+01:00'", "m1-1-1"},
      {"--from 2027-03-14T07:30Z --to '2027-03-14T04:00[America/New_York]'", "m2-2-2"},
      {"--from '2027-03-14T03:00[America/New_York]' --to 2027-03-14T03:30", "m1-1-1"},
  };
  for (const Case& c : cases) {
    auto r = run("meetings " + c.period);
    EXPECT_EQ(r.status, 0) << c.period << ": " << r.err;
    std::string ids;
    for (const char* id : {"m1-1-1", "m2-2-2"}) {
      // The titles contain the ids too, but after a single space, so the two spaces on both sides
      // match the id column alone. The ids are looked up in a fixed order, so this does not check
      // the order of the output.
      if (r.out.find(std::string("  ") + id + "  ") != std::string::npos) ids += (ids.empty() ? "" : " ") + std::string(id);
    }
    EXPECT_EQ(ids, c.ids) << c.period << ": " << r.out;
    EXPECT_EQ(r.err, "") << c.period;
  }
}

// A new calendar on a fresh store takes events by its title.
TEST_F(CalendarCommand, CreatesACalendarThatAddCanName) {
  // The folder takes a dash for the space, while displayname keeps the title as given, without a
  // line end.
  auto made = run("create 'Team Trips'");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "created: Team Trips (" + dir_.file("calendars/Team-Trips") + ")\n");
  EXPECT_EQ(slurp(dir_.file("calendars/Team-Trips/displayname")), "Team Trips");
  auto again = run("create 'Team Trips'");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "zrkeel calendar: there is a calendar titled 'Team Trips' already: " +
                           dir_.file("calendars/Team-Trips") + "\n");
  // Another title of the same folder name gets a folder of its own.
  EXPECT_EQ(run("create 'Team/Trips'").out, "created: Team/Trips (" + dir_.file("calendars/Team-Trips-2") + ")\n");

  auto added = run("add --title Offsite --start 2027-05-03 --end 2027-05-04 --calendar 'Team Trips'");
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "added: Offsite, all day 2027-05-03 to 2027-05-04, to calendar Team Trips (" +
                           dir_.file("calendars/Team-Trips") + ")\n");
  auto listed = run("list");
  EXPECT_NE(listed.out.find("Team Trips\tvdir\t" + dir_.file("calendars/Team-Trips") + "\tsaves"), std::string::npos)
      << listed.out;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("calendars/Calendar.ics")));
}

TEST_F(CalendarCommand, RefusedAccessIsReportedByTheService) {
  std::filesystem::create_directories(dir_.file("system/zrkeel"));
  std::ofstream(dir_.file("system/zrkeel/calendar-access.conf")) << "[Policy]\nAllowed=false\n";
  auto r = run("meetings --from 2026-03-01 --to 2026-03-02");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "zrkeel calendar: calendar access is restricted\n");
  // status still reports while access is refused, with restricted as 1 where the first test saw
  // authorized as 3.
  EXPECT_NE(run("status").out.find("access: restricted (1)"), std::string::npos);
}

TEST_F(CalendarCommand, DeniedAccessSaysWhereTheAnswerIsAndHowToChangeIt) {
  // The user's own answer lies under XDG_CONFIG_HOME, not in the XDG_CONFIG_DIRS directory that
  // holds the policy. Unlike the restricted case, the message names the file and the line to
  // change.
  std::filesystem::create_directories(dir_.file("config/zrkeel"));
  std::ofstream(dir_.file("config/zrkeel/calendar-access.conf")) << "[Application zrkeel]\nEvents=denied\n";
  auto r = run("meetings --from 2026-03-01 --to 2026-03-02");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "zrkeel calendar: calendar access is denied: the answer is recorded in " +
                       dir_.file("config/zrkeel/calendar-access.conf") +
                       " as Events=denied under [Application zrkeel]; set it to authorized, or remove it to be asked "
                       "again\n");
}

TEST_F(CalendarCommand, MeetingsJsonIsValidUtf8WhateverTheFileHolds) {
  std::filesystem::create_directories(dir_.file("calendars"));
  // Latin-1 bytes, as older programs export them: "Café m1-2-3" and "José".
  std::ofstream(dir_.file("calendars/latin1.ics"), std::ios::binary)
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:l\r\nDTSTART:20260302T090000Z\r\n"
         "SUMMARY:Caf\xE9 m1-2-3\r\nORGANIZER;CN=Jos\xE9:mailto:j@example.com\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  auto json = run("meetings --from 2026-03-02 --to 2026-03-03 --json");
  EXPECT_EQ(json.status, 0) << json.err;
  // 0xE9 on its own is not UTF-8: it would open a three-byte sequence, but a space or a colon
  // follows. Each becomes one U+FFFD, the bytes EF BF BD, and the text after it is kept, so the id
  // is still found.
  EXPECT_EQ(json.out,
            "[\n  {\"meetingId\": \"m1-2-3\", \"title\": \"Caf\xEF\xBF\xBD m1-2-3\", \"organizer\": \"Jos\xEF\xBF\xBD\", "
            "\"startDate\": \"2026-03-02T09:00:00+00:00\"}\n]\n");
}

TEST_F(CalendarCommand, WatchPrintsALinePerChangeUntilInterrupted) {
  std::filesystem::create_directories(dir_.file("calendars"));
  std::string out = dir_.file("watch.out"), err = dir_.file("watch.err");
  // The child's output goes to files, which can be read again and again while it runs. These
  // actions take effect in the child and leave the descriptors of the test alone.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string calendar = "calendar", watch = "watch";
  char* argv[] = {tool_.data(), calendar.data(), watch.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, tool_.c_str(), &files, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&files);

  using zrkeel::testing::waitUntil;
  // A change made before the tool watches might go unreported, so the test waits for its message
  // first. The waits use EXPECT, not ASSERT, so a failure still reaches the kill and waitpid
  // below.
  EXPECT_TRUE(waitUntil([&] { return slurp(err).find("watching") != std::string::npos; })) << slurp(err);
  // Two changes, the second made once the first is reported: a second line for the
  // first change would come before the second change's line, so two lines in all show
  // one line per change, with nothing to wait out.
  auto lineCount = [&] {
    std::string lines = slurp(out);
    return std::count(lines.begin(), lines.end(), '\n');
  };
  const char* empty = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nEND:VCALENDAR\r\n";
  std::ofstream(dir_.file("calendars/new.ics")) << empty;
  EXPECT_TRUE(waitUntil([&] { return lineCount() >= 1; }));
  std::ofstream(dir_.file("calendars/other.ics")) << empty;
  EXPECT_TRUE(waitUntil([&] { return lineCount() >= 2; }));
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The tool must catch the interrupt and exit with 0; a process killed by the signal would not
  // satisfy WIFEXITED.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string lines = slurp(out);
  // The child has been reaped by now, so no later line can turn up and the count is final.
  EXPECT_EQ(lineCount(), 2) << lines;
  EXPECT_NE(lines.find(" calendar store changed\n"), std::string::npos) << lines;
}

}  // namespace
