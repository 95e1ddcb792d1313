/*
 * Runs the calendar subcommands as a user would and compares status, output and error text, in
 * places to the letter. The fixture builds a small store in a temporary folder and points the tool
 * at it through environment variables, so its set-up has to finish before the first run. Each run
 * is a process of its own: the tests change files between runs and expect the next one to see the
 * change. A second fixture reuses the same store, with the tool run where that folder is mounted
 * read-only.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/ImageTesting.h"
#include "tests/support/MissingParts.h"
#include "tests/support/ToolRunner.h"

namespace {

using zrkeel::testing::TemporaryDirectory;

// Binary mode keeps the CRLF line ends as they are on disk, so two results compare byte for byte.
// A file that cannot be opened reads as an empty string.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// zrkeel calendar list and add --calendar on a temporary store of both layouts.
class CalendarListing : public ::testing::Test {
 protected:
  // A skip returns before calendars_ is set or a file is made. That return leaves only this
  // function, so a derived SetUp has to ask IsSkipped() itself.
  void SetUp() override {
    if (zrkeel::testing::toolPath().empty()) return zrkeel::testing::skipForMissing("ZRKEEL_TOOL", "the test runner sets it to the path of the zrkeel tool");
    calendars_ = dir_.file("calendars");
    setenv("ZRKEEL_CALENDAR_DIR", calendars_.c_str(), 1);
    // The last argument 1 replaces a value the session already has. None of the three folders
    // exists yet, so neither the user's settings nor the system's can change the default calendar;
    // a test that wants settings makes the folder first.
    setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir_.file("data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", dir_.file("system").c_str(), 1);
    // The start and end times given to add carry no zone, while the item written in a later test
    // is in UTC. A fixed zone keeps both on 2026-03-02 wherever the tests run.
    setenv("TZ", "UTC", 1);
    setenv("ZRKEEL_CALENDAR_SOURCES", "folder", 1);  // never the EDS of the session the tests run in
    // Creates calendars_ along with work below it; the streams that follow cannot make a folder
    // themselves. Each stream is a temporary, closed at the end of its statement, so its file is
    // complete before the tool starts.
    std::filesystem::create_directories(calendars_ + "/work");
    std::ofstream(calendars_ + "/work/displayname") << "Work\n";
    std::ofstream(calendars_ + "/Home.ics") << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nX-WR-CALNAME:Home\r\nEND:VCALENDAR\r\n";
    // Two calendars in one file: read, never written.
    std::ofstream(calendars_ + "/Both.ics") << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nEND:VCALENDAR\r\n"
                                               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nEND:VCALENDAR\r\n";
  }
  zrkeel::testing::ToolResult run(const std::string& args) {
    return zrkeel::testing::runToolCommandLine("calendar " + args);
  }
  TemporaryDirectory dir_;
  std::string calendars_;
};

// Both comes first in the list but is read-only, so the default mark falls on Home, the first
// calendar that saves. The second half shows that a DefaultCalendar setting moves the mark to
// Work.
TEST_F(CalendarListing, ListsBothLayoutsWithWhereNewEventsGo) {
  auto r = run("list");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Both\tfile\t" + calendars_ + "/Both.ics\tread-only\tlocal\n"
                   "Home\tfile\t" + calendars_ + "/Home.ics\tsaves\tlocal\tdefault\n"
                   "Work\tvdir\t" + calendars_ + "/work\tsaves\tlocal\n");
  std::filesystem::create_directories(dir_.file("config/zrkeel"));
  std::ofstream(dir_.file("config/zrkeel/calendar.conf")) << "[Calendars]\nDefaultCalendar=Work\n";
  r = run("list");
  EXPECT_NE(r.out.find("Work\tvdir\t" + calendars_ + "/work\tsaves\tlocal\tdefault\n"), std::string::npos) << r.out;
}

TEST_F(CalendarListing, AddsToTheCalendarItNames) {
  auto r = run("add --title 'Retro m1-2-3' --start 2026-03-02T09:00 --end 2026-03-02T10:00 --calendar Work");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("to calendar Work (" + calendars_ + "/work)"), std::string::npos) << r.out;
  int items = 0;
  for (const auto& entry : std::filesystem::directory_iterator(calendars_ + "/work")) {
    // The comparison adds 1 or 0. The displayname file has no extension and is not counted, so a
    // single add gives exactly 1.
    items += entry.path().extension() == ".ics";
  }
  EXPECT_EQ(items, 1);
  auto found = run("meetings --from 2026-03-02 --to 2026-03-03 --json");
  EXPECT_NE(found.out.find("\"title\": \"Retro m1-2-3\""), std::string::npos) << found.out;
}

TEST_F(CalendarListing, RefusesACalendarThatIsMissingOrTakesNoEvents) {
  // Nowhere matches no calendar; Both is in the store but read-only, since its file holds two
  // calendars. Either way the error has to name the calendar asked for.
  for (const char* name : {"Nowhere", "Both"}) {
    auto r = run(std::string("add --title t --start 2026-03-02T09:00 --end 2026-03-02T10:00 --calendar ") + name);
    EXPECT_NE(r.status, 0) << name;
    EXPECT_EQ(r.out, "");
    // Has to stop the test here: for empty text find gives npos and size() - 1 wraps round to the
    // same value, so the one-line check below would pass.
    ASSERT_FALSE(r.err.empty());
    // The first line break must also be the last character. For "no\n" both sides are 2; a second
    // line would put the first break earlier.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
  }
  EXPECT_NE(run("list --calendar Work").status, 0);
}

// A 100 MB item is left out of the search, said on standard error; the meetings of the
// rest are found, and the command succeeds.
TEST_F(CalendarListing, SaysWhatItLeftOutAndFindsTheRest) {
  const std::string meeting = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:m\r\n"
                              "DTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\nSUMMARY:Planning m12-345-678\r\n"
                              "END:VEVENT\r\nEND:VCALENDAR\r\n";
  std::ofstream(calendars_ + "/work/kept.ics") << meeting;
  std::ofstream(calendars_ + "/work/big.ics") << meeting;
  // Grows the file with zero bytes after a valid meeting, so its size is what sets it apart from
  // kept.ics. 100 << 20 is 104857600 bytes, which the warning gives as 100 MiB, above the limit of
  // 64 MiB.
  std::filesystem::resize_file(calendars_ + "/work/big.ics", std::uintmax_t{100} << 20);
  const std::string warning =
      "zrkeel calendar: left out " + calendars_ + "/work/big.ics: larger than the 64 MiB a calendar item may have (100 MiB)\n";
  auto r = run("meetings --from 2026-03-02 --to 2026-03-03");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("m12-345-678  Planning m12-345-678"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, warning);
  r = run("list");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, warning);
}

// The calendar folder bind-mounted read-only in a mount namespace of the tool's own:
// every calendar is as read-only as an add would find it, the root user's too. A user
// other than root mounts in a user namespace of its own, where it is root.
class ReadOnlyCalendarMount : public CalendarListing {
 protected:
  // The base set-up goes first because the probe needs calendars_ and its folder. The probe runs
  // true through the same wrapper as the tests, so a system that refuses the namespace or the
  // mount skips them instead of failing them.
  void SetUp() override {
    CalendarListing::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto probe = zrkeel::testing::runProgram(withReadOnlyCalendars({"true"}));
    if (probe.status != 0) return zrkeel::testing::skipForMissing("a private mount namespace", probe.err);
  }
  // The command, run where the calendar folder is mounted read-only.
  std::vector<std::string> withReadOnlyCalendars(const std::vector<std::string>& command) const {
    std::vector<std::string> argv = {"unshare", "--mount"};
    if (::geteuid() != 0) argv.push_back("--map-root-user");
    // The word after the script becomes $0 and the folder $1, so the path needs no quoting inside
    // the script. After the mount, shift drops the folder and exec puts the command in the shell's
    // place, so the command's own status comes back. Status 99 is kept for a mount that failed.
    argv.insert(argv.end(), {"sh", "-c", "mount -o bind,ro \"$1\" \"$1\" || exit 99; shift; exec \"$@\"", "sh",
                             calendars_});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  }
  // The calendar command, run where the calendar folder is mounted read-only.
  zrkeel::testing::ToolResult runReadOnly(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {zrkeel::testing::toolPath(), "calendar"});
    auto r = zrkeel::testing::runProgram(withReadOnlyCalendars(arguments));
    // Without this check a failed mount would look like a failed add, which is what the test below
    // expects to see.
    EXPECT_NE(r.status, 99) << "no read-only mount: " << r.err;
    return r;
  }
};

TEST_F(ReadOnlyCalendarMount, NoCalendarTakesEventsAndAddsFail) {
  auto r = runReadOnly({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Both\tfile\t" + calendars_ + "/Both.ics\tread-only\tlocal\n"
                   "Home\tfile\t" + calendars_ + "/Home.ics\tread-only\tlocal\n"
                   "Work\tvdir\t" + calendars_ + "/work\tread-only\tlocal\n");
  r = runReadOnly({"status"});
  EXPECT_NE(r.out.find("can add events: no (no calendar of the store takes new events)\n"), std::string::npos) << r.out;
  // A failing status alone would not show that the file was left alone, so its bytes are compared
  // as well. With no --calendar, the add has to look for a default and finds none.
  const std::string before = contentsOf(calendars_ + "/Home.ics");
  r = runReadOnly({"add", "--title", "Planning", "--start", "2026-03-02T09:00", "--end", "2026-03-02T10:00"});
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_EQ(contentsOf(calendars_ + "/Home.ics"), before);

  // Outside the namespace the same folder takes events.
  r = run("status");
  EXPECT_NE(r.out.find("can add events: yes\n"), std::string::npos) << r.out;
}

TEST_F(ReadOnlyCalendarMount, AnEmptyStoreMakesNoCalendarThere) {
  // Empties the store but makes the folder again, since a bind mount needs an existing folder. The
  // hint about Calendar.ics is expected only from the last run, where the folder can be written.
  std::filesystem::remove_all(calendars_);
  std::filesystem::create_directories(calendars_);
  auto r = runReadOnly({"list"});
  EXPECT_EQ(r.out, "calendars: none in the folder " + calendars_ + "\n");
  r = runReadOnly({"status"});
  EXPECT_NE(r.out.find("can add events: no (no calendar of the store takes new events)\n"), std::string::npos) << r.out;
  r = run("list");
  EXPECT_EQ(r.out, "calendars: none in the folder " + calendars_ + " (the first save makes " + calendars_ + "/Calendar.ics)\n");
}

}  // namespace
