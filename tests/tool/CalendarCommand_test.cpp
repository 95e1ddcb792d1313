#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ImageTesting.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WaitUntil.h"

extern char** environ;

namespace {

using zrkeel::testing::TemporaryDirectory;

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs zrkeel with the arguments (already quoted for the shell) on a temporary store.
class CalendarCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tool = std::getenv("ZRKEEL_TOOL");
    if (!tool) GTEST_SKIP() << "ZRKEEL_TOOL is not set";
    tool_ = tool;
    setenv("ZRKEEL_CALENDAR_DIR", dir_.file("calendars").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", dir_.file("system").c_str(), 1);
    setenv("TZ", "UTC", 1);
    setenv("ZRKEEL_CALENDAR_SOURCES", "folder", 1);  // never the EDS of the session the tests run in
  }
  zrkeel::testing::ToolResult run(const std::string& args) {
    return zrkeel::testing::runToolCommandLine("calendar " + args);
  }
  TemporaryDirectory dir_;
  std::string tool_;
};

TEST_F(CalendarCommand, AddsAnEventAndListsItAsAMeeting) {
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

TEST_F(CalendarCommand, BadArgumentsGiveOneLineAndAFailure) {
  const char* cases[] = {
      "meetings --from 2026-13-01 --to 2026-12-02",
      "meetings --from 2026-03-01 --to tomorrow",
      "add --title t --start 2026-03-01T25:00 --end 2026-03-01T10:00",
      "add --start 2026-03-01 --end 2026-03-02",
      "frobnicate",
      "",
      "status --json",
      "meetings --from 2026-03-02 --to 2026-03-01",
  };
  for (const char* args : cases) {
    auto r = run(args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_EQ(r.out, "") << args;
    ASSERT_FALSE(r.err.empty()) << args;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": " << r.err;
  }
}

TEST_F(CalendarCommand, RefusedAccessIsReportedByTheService) {
  std::filesystem::create_directories(dir_.file("system/zrkeel"));
  std::ofstream(dir_.file("system/zrkeel/calendar-access.conf")) << "[Policy]\nAllowed=false\n";
  auto r = run("meetings --from 2026-03-01 --to 2026-03-02");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "zrkeel calendar: calendar access is restricted\n");
  EXPECT_NE(run("status").out.find("access: restricted (1)"), std::string::npos);
}

TEST_F(CalendarCommand, DeniedAccessSaysWhereTheAnswerIsAndHowToChangeIt) {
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
  EXPECT_EQ(json.out,
            "[\n  {\"meetingId\": \"m1-2-3\", \"title\": \"Caf\xEF\xBF\xBD m1-2-3\", \"organizer\": \"Jos\xEF\xBF\xBD\", "
            "\"startDate\": \"2026-03-02T09:00:00+00:00\"}\n]\n");
}

TEST_F(CalendarCommand, WatchPrintsALinePerChangeUntilInterrupted) {
  std::filesystem::create_directories(dir_.file("calendars"));
  std::string out = dir_.file("watch.out"), err = dir_.file("watch.err");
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
  EXPECT_TRUE(waitUntil([&] { return slurp(err).find("watching") != std::string::npos; })) << slurp(err);
  std::ofstream(dir_.file("calendars/new.ics")) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nEND:VCALENDAR\r\n";
  EXPECT_TRUE(waitUntil([&] { return slurp(out).find('\n') != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string lines = slurp(out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  EXPECT_NE(lines.find("calendar store changed"), std::string::npos) << lines;
}

}  // namespace
