// Folder watching: one inotify instance for the process and one kernel watch per folder
// however many watches (and stores) follow it; changes reported to takeChanges at once
// and to onChange after a quiet period, which a flush ends at once.
#include "platform/eventkit/detail/FolderWatch.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/calendar/CalendarTesting.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "tests/support/OwnProcess.h"

extern char** environ;

namespace {

using namespace zrkeel::platform::eventkit;
using zrkeel::testing::CalendarEnvironment;
using zrkeel::testing::inotifyUse;
using zrkeel::testing::TemporaryDirectory;
using zrkeel::testing::waitUntil;

void write(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }

TEST(FolderWatchTest, AChangeMadeBeforeTakeChangesIsInItAndHiddenNamesAreNot) {
  TemporaryDirectory dir;
  auto watch = watchFolder(dir.path(), nullptr);
  EXPECT_FALSE(takeChanges(*watch).relist);
  write(dir.file("a.ics"));
  write(dir.file(".a.ics.tmp"));
  FolderChanges changes = takeChanges(*watch);
  EXPECT_EQ(changes.names, (std::set<std::string>{"a.ics"}));
  EXPECT_FALSE(changes.relist);
  EXPECT_TRUE(takeChanges(*watch).names.empty());  // taken once
  cancelWatch(watch);
}

TEST(FolderWatchTest, OneKernelWatchPerFolderHoweverManyFollowIt) {
  CalendarEnvironment env;
  std::filesystem::create_directories(env.calendars + "/work");
  write(env.calendars + "/work/a.ics", zrkeel::testing::calendarText("", ""));
  const auto before = inotifyUse();
  {
    auto first = std::make_shared<EKEventStore>();
    auto second = std::make_shared<EKEventStore>();  // the same folder
    auto third = watchFolder(env.calendars + "/work", nullptr);
    const auto now = inotifyUse();
    EXPECT_EQ(now.instances, before.instances + 1);
    // The store's folder, its parent (to see it replaced) and the vdir calendar.
    EXPECT_EQ(now.watches, before.watches + 3);
  }
  EXPECT_EQ(inotifyUse().instances, before.instances);  // gone with the last watch
}

TEST(FolderWatchTest, AReplacedFolderIsListedAgainAndWatchedAnew) {
  TemporaryDirectory dir;
  const std::string folder = dir.file("work");
  std::filesystem::create_directories(folder);
  auto watch = watchFolder(folder, nullptr);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(takeChanges(*watch).relist);  // anything may have changed
  write(folder + "/b.ics");
  EXPECT_EQ(takeChanges(*watch).names, (std::set<std::string>{"b.ics"}));
}

TEST(FolderWatchTest, OnChangeComesOnceAfterTheQuietPeriodOrAtOnceWhenFlushed) {
  TemporaryDirectory dir;
  std::atomic<int> calls{0};
  std::atomic<bool> onTheThread{false};
  auto watch = watchFolder(dir.path(), [&] {
    onTheThread = onWatchThread();
    ++calls;
  });
  for (int i = 0; i < 5; ++i) write(dir.file("burst.ics"), std::to_string(i));
  EXPECT_TRUE(waitUntil([&] { return calls == 1; }));
  EXPECT_TRUE(onTheThread);
  flushFolderWatches();
  EXPECT_EQ(calls, 1);  // one burst, one call

  write(dir.file("later.ics"));
  flushFolderWatches();
  EXPECT_EQ(calls, 2);  // no waiting for the quiet period
  cancelWatch(watch);
  write(dir.file("after.ics"));
  flushFolderWatches();
  EXPECT_EQ(calls, 2);
}

TEST(FolderWatchTest, TheStoresFolderIsFollowedThroughItsParent) {
  TemporaryDirectory dir;
  const std::string folder = dir.file("calendars");
  std::atomic<int> calls{0};
  auto watch = watchFolder(folder, [&] { ++calls; }, FolderWatchKind::storeFolder);  // not there yet
  std::filesystem::create_directories(folder);
  flushFolderWatches();
  EXPECT_EQ(calls, 1);
  write(folder + "/a.ics");  // watched now that it is there
  flushFolderWatches();
  EXPECT_EQ(calls, 2);
  std::filesystem::rename(folder, dir.file("moved"));
  std::filesystem::create_directories(folder);
  write(folder + "/b.ics");
  flushFolderWatches();
  EXPECT_EQ(calls, 3);
  write(dir.file("moved/c.ics"));  // the folder moved away is not the store's any more
  flushFolderWatches();
  EXPECT_EQ(calls, 3);
}

// In a process of its own: reading reports only when asked is for the rest of the
// process.
TEST(FolderWatchReportsWhenAskedChild, ReadsReportsAndEndsQuietPeriodsOnlyWhenAsked) {
  if (!std::getenv("ZRKEEL_REPORTS_WHEN_ASKED_CHILD")) GTEST_SKIP() << "run by FolderWatchTest.ReportsReadOnlyWhenAsked";
  readFolderReportsOnlyWhenAsked();
  TemporaryDirectory dir;
  std::atomic<int> calls{0};
  auto watch = watchFolder(dir.path(), [&] { ++calls; });
  write(dir.file("a.ics"));
  EXPECT_EQ(takeChanges(*watch).names, (std::set<std::string>{"a.ics"}));
  EXPECT_EQ(calls, 0);  // no timer ends the quiet period: only a flush does
  flushFolderWatches();
  EXPECT_EQ(calls, 1);
  write(dir.file("b.ics"));
  flushFolderWatches();  // reads the report itself
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(takeChanges(*watch).names, (std::set<std::string>{"b.ics"}));
  cancelWatch(watch);
}

TEST(FolderWatchTest, ReportsReadOnlyWhenAsked) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = "--gtest_filter=FolderWatchReportsWhenAskedChild.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  setenv("ZRKEEL_REPORTS_WHEN_ASKED_CHILD", "1", 1);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
  unsetenv("ZRKEEL_REPORTS_WHEN_ASKED_CHILD");
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
