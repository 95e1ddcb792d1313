// The main queue: the test's main thread is the process's initial thread and runs the
// GLib main loop through dispatch_main_run_until.
#include "zrkeel/platform/dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "foundation_interface/ZRFoundation.h"

namespace {

using namespace std::chrono_literals;

void runMainQueue() {
  bool reached = false;
  dispatch_async(dispatch_get_main_queue(), [&reached] { reached = true; });
  ASSERT_TRUE(dispatch_main_run_until([&reached] { return reached; }, 30s));
}

TEST(DispatchTest, AsyncOnTheMainThreadQueuesAndNeverRunsInline) {
  ASSERT_TRUE(dispatch_is_main_thread());
  bool ran = false;
  dispatch_async(dispatch_get_main_queue(), [&ran] { ran = true; });
  EXPECT_FALSE(ran);
  runMainQueue();
  EXPECT_TRUE(ran);
}

TEST(DispatchTest, TasksRunFirstInFirstOutFromEveryThread) {
  std::vector<int> order;  // touched only on the main thread
  for (int i = 0; i < 50; ++i) dispatch_async(dispatch_get_main_queue(), [&order, i] { order.push_back(i); });
  std::thread([&order] {
    for (int i = 50; i < 100; ++i) dispatch_async(dispatch_get_main_queue(), [&order, i] { order.push_back(i); });
  }).join();
  // A task queued by a task goes behind those already waiting.
  dispatch_async(dispatch_get_main_queue(), [&order] {
    dispatch_async(dispatch_get_main_queue(), [&order] { order.push_back(-1); });
  });
  dispatch_async(dispatch_get_main_queue(), [&order] { order.push_back(100); });
  runMainQueue();
  runMainQueue();
  ASSERT_EQ(order.size(), 102u);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(order.back(), -1);
}

TEST(DispatchTest, SyncOnTheMainThreadRunsAtOnceBeforeQueuedTasks) {
  bool queued = false, synced = false;
  dispatch_async(dispatch_get_main_queue(), [&queued] { queued = true; });
  dispatch_sync_mainthread([&] { synced = !queued; });
  EXPECT_TRUE(synced);
  runMainQueue();
}

TEST(DispatchTest, SyncFromAnotherThreadRunsOnTheMainThreadAndWaits) {
  std::atomic<bool> onMain{false};
  int value = 0;
  auto caller = std::async(std::launch::async, [&] {
    dispatch_sync_mainthread([&] {
      onMain = dispatch_is_main_thread();
      value = 42;
    });
    return value;  // stored by the block before the call returned
  });
  EXPECT_TRUE(dispatch_main_run_until([&] { return caller.wait_for(0s) == std::future_status::ready; }, 30s));
  EXPECT_EQ(caller.get(), 42);
  EXPECT_TRUE(onMain);
  EXPECT_FALSE(std::async(std::launch::async, [] { return dispatch_is_main_thread(); }).get());
}

TEST(DispatchTest, SyncWithATimeoutIsWithdrawnWhenTheLoopDoesNotRun) {
  std::atomic<int> runs{0};
  auto bumped = std::async(std::launch::async, [&] {
    return dispatch_sync_main_with_timeout([&] { ++runs; }, 200ms);
  }).get();
  EXPECT_FALSE(bumped);
  runMainQueue();
  EXPECT_EQ(runs, 0);  // withdrawn: it never runs later

  auto later = std::async(std::launch::async, [&] {
    return dispatch_sync_main_with_timeout([&] { ++runs; }, 30s);
  });
  EXPECT_TRUE(dispatch_main_run_until([&] { return later.wait_for(0s) == std::future_status::ready; }, 30s));
  EXPECT_TRUE(later.get());
  EXPECT_EQ(runs, 1);
}

TEST(DispatchTest, RunUntilOffTheMainThreadOrPastItsTimeoutGivesFalse) {
  EXPECT_FALSE(std::async(std::launch::async, [] { return dispatch_main_run_until([] { return true; }, 1s); }).get());
  EXPECT_FALSE(dispatch_main_run_until([] { return false; }, 50ms));
}

// A task is the caller's code: what it throws is neither lost nor unwound through
// GLib's frames, it ends the process, synchronous tasks from other threads included.
TEST(DispatchTest, ATaskThatThrowsEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        dispatch_async(dispatch_get_main_queue(), [] { throw std::runtime_error("async task failed"); });
        runMainQueue();
      },
      "async task failed");
  EXPECT_DEATH(
      {
        auto waiting = std::async(std::launch::async, [] {
          return dispatch_sync_main_with_timeout([] { throw std::runtime_error("sync task failed"); }, 30s);
        });
        dispatch_main_run_until([] { return false; }, 30s);
      },
      "sync task failed");
}

}  // namespace
