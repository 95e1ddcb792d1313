// The platform's own threads: each runs while something holds it, stops with its last
// holder, starts anew with the next, and a child made by fork starts its own.
#include "platform/detail/ServiceThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/eventkit/detail/AccessQueue.h"
#include "platform/eventkit/detail/WatchThread.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnProcess.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using zrkeel::platform::eventkit::AccessQueue;
using zrkeel::platform::eventkit::onWatchThread;
using zrkeel::platform::eventkit::WatchThread;
using zrkeel::testing::threadCount;
using zrkeel::testing::waitUntil;

// The threads of the process before a test starts its own, once the first thread has
// been made (a thread sanitizer starts one of its own along with it).
std::size_t threadsBefore() {
  std::thread([] {}).join();
  return threadCount();
}

TEST(ServiceThreadTest, TheWatchingThreadRunsWhileHeldAndIsJoinedWithItsLastHolder) {
  const std::size_t before = threadsBefore();
  {
    auto first = WatchThread::hold();
    auto second = WatchThread::hold();
    EXPECT_EQ(first, second);
    EXPECT_EQ(threadCount(), before + 1);
    bool there = false;
    first->runAndWait([&] { there = onWatchThread(); });
    EXPECT_TRUE(there);
    EXPECT_FALSE(onWatchThread());
    first.reset();
    EXPECT_EQ(threadCount(), before + 1);  // the second holder keeps it
  }
  EXPECT_EQ(threadCount(), before);  // joined when the last holder let go
  auto again = WatchThread::hold();
  EXPECT_EQ(threadCount(), before + 1);  // the next holder starts a new one
}

TEST(ServiceThreadTest, ALastHolderLettingGoOnTheWatchingThreadLeavesItToEnd) {
  const std::size_t before = threadsBefore();
  auto held = WatchThread::hold();
  WatchThread& thread = *held;
  thread.runAndWait([&] { held.reset(); });
  EXPECT_TRUE(waitUntil([&] { return threadCount() == before; }));
  auto next = WatchThread::hold();
  EXPECT_EQ(threadCount(), before + 1);
}

TEST(ServiceThreadTest, TheAccessQueueRunsInOrderAndEndsOnceItsLastWorkIsDone) {
  const std::size_t before = threadsBefore();
  std::vector<int> order;
  std::thread::id ranOn;
  std::promise<void> done;
  {
    auto queue = AccessQueue::hold();
    for (int i = 0; i < 3; ++i) {
      queue->post([&, i] {
        order.push_back(i);
        ranOn = std::this_thread::get_id();
      });
    }
    queue->post([&] { done.set_value(); });
  }  // nobody holds the queue now but its work, which runs on
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(waitUntil([&] { return threadCount() == before; }));
}

// Not under ThreadSanitizer, which does not follow a child that starts threads after a
// fork of a process with several. The child stays out of GLib, which a fork can leave
// locked by the parent's threads.
TEST(ServiceThreadFork, AChildStartsThreadsOfItsOwnAndLeavesTheParentsAlone) {
  auto parents = WatchThread::hold();
  auto parentsQueue = AccessQueue::hold();
  parents->runAndWait([] {});  // the watching thread idle again before the fork
  const pid_t child = fork();
  if (child == 0) {
    bool ok = !parents->belongsToThisProcess() && !zrkeel::platform::SharedService<WatchThread>::running();
    auto own = AccessQueue::hold();
    ok = ok && own != parentsQueue;
    std::promise<std::thread::id> answered;
    own->post([&] { answered.set_value(std::this_thread::get_id()); });
    auto ranOn = answered.get_future();
    ok = ok && ranOn.wait_for(10s) == std::future_status::ready && ranOn.get() != std::this_thread::get_id();
    // The parent's: let go without waiting for threads that are not here.
    parents.reset();
    parentsQueue.reset();
    own.reset();
    _exit(ok ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  auto status = zrkeel::testing::waitForChild(child, 30s);
  ASSERT_TRUE(status.has_value()) << "the child hangs";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  bool there = false;
  parents->runAndWait([&] { there = onWatchThread(); });
  EXPECT_TRUE(there);  // the parent's thread goes on
}

}  // namespace
