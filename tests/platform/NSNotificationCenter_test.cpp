/*
 * Checks how a notification center picks observers, in what order it calls them and what removal
 * guarantees. Observers are identified by address, and a registration may narrow the name, the
 * sender or both. Delivery happens inside the post call, so results can be checked as soon as it
 * returns. The later tests change registrations during delivery and from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "zrkeel/platform/foundation/NSNotificationCenter.h"

namespace {

// Adds nothing to NSObject, because senders are told apart by identity alone.
struct Sender : NSObject {};

TEST(NSNotificationCenter, DeliversByNameAndSenderOnThePostingThread) {
  NSNotificationCenter center;
  auto a = std::make_shared<Sender>();
  auto b = std::make_shared<Sender>();
  std::vector<std::string> seen;
  int observer = 0;
  auto record = [&](const char* tag) {
    return [&seen, tag](const std::shared_ptr<NSNotification>& n) { seen.push_back(std::string(tag) + ":" + n->name()); };
  };
  // An absent name matches every name and a null sender every sender. One observer may hold
  // several registrations, which are called in the order they were added.
  center.addObserver(&observer, record("any"), std::nullopt, nullptr);
  center.addObserver(&observer, record("ping"), NSNotificationName("ping"), nullptr);
  center.addObserver(&observer, record("ping-a"), NSNotificationName("ping"), a.get());

  // Comes from b, so the registration limited to a stays silent.
  center.postNotificationName("ping", b);
  center.postNotificationName("pong", a);
  center.postNotificationName("ping", a);
  EXPECT_EQ(seen, (std::vector<std::string>{"any:ping", "ping:ping", "any:pong", "any:ping", "ping:ping", "ping-a:ping"}));

  // Removal by name and sender leaves the other registrations.
  seen.clear();
  center.removeObserver(&observer, NSNotificationName("ping"), a.get());
  center.postNotificationName("ping", a);
  EXPECT_EQ(seen, (std::vector<std::string>{"any:ping", "ping:ping"}));
  // Without a name or sender, all the observer's registrations go.
  center.removeObserver(&observer);
  seen.clear();
  center.postNotificationName("ping", a);
  EXPECT_TRUE(seen.empty());

  // The notification carries what was posted.
  std::shared_ptr<NSNotification> got;
  center.addObserver(&observer, [&](const std::shared_ptr<NSNotification>& n) { got = n; }, std::nullopt, nullptr);
  auto info = std::make_shared<const NSNotificationUserInfo>(NSNotificationUserInfo{{"k", "v"}});
  center.postNotificationName("x", a, info);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->object(), a);
  EXPECT_EQ(got->userInfo(), info);
}

TEST(NSNotificationCenter, ObserversMayRemoveThemselvesAndOthersDuringDelivery) {
  NSNotificationCenter center;
  int first = 0, second = 0, third = 0;
  int calls[3] = {0, 0, 0};
  // Removes itself while its own call is still running, so removal must not wait for a call on the
  // same thread.
  center.addObserver(&first, [&](const std::shared_ptr<NSNotification>&) {
    ++calls[0];
    center.removeObserver(&first);
    center.removeObserver(&second);
  }, std::nullopt, nullptr);
  center.addObserver(&second, [&](const std::shared_ptr<NSNotification>&) { ++calls[1]; }, std::nullopt, nullptr);
  // Registered for one name, so the nested post does not call it again; with any name it would
  // recurse without end.
  center.addObserver(&third, [&](const std::shared_ptr<NSNotification>&) {
    ++calls[2];
    center.postNotificationName("nested", nullptr);  // posting from an observer is fine
  }, NSNotificationName("n"), nullptr);
  center.postNotificationName("n", nullptr);
  center.postNotificationName("n", nullptr);
  EXPECT_EQ(calls[0], 1);
  EXPECT_EQ(calls[1], 0);  // removed before its turn
  EXPECT_EQ(calls[2], 2);
}

TEST(NSNotificationCenter, RemovalWaitsForACallOnAnotherThreadAndNoCallFollows) {
  NSNotificationCenter center;
  int observer = 0;
  std::atomic<bool> inside{false}, finished{false};
  std::atomic<int> calls{0};
  center.addObserver(&observer, [&](const std::shared_ptr<NSNotification>&) {
    ++calls;
    inside = true;
    // Keeps the call running long enough for the main thread to start its removal in the meantime.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    finished = true;
  }, std::nullopt, nullptr);
  std::thread poster([&] { center.postNotificationName("slow", nullptr); });
  while (!inside) std::this_thread::yield();
  // Runs once the observer has signalled that it is inside its call, so removal has something to
  // wait for.
  center.removeObserver(&observer);
  EXPECT_TRUE(finished);  // the running call ended before removal returned
  center.postNotificationName("slow", nullptr);
  poster.join();
  EXPECT_EQ(calls, 1);
}

TEST(NSNotificationCenter, SurvivesConcurrentPostsAndRegistrations) {
  NSNotificationCenter center;
  std::atomic<int> delivered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Its address is the observer key. Each thread has its own variable, so a thread removes
      // just its own registrations.
      int me = t;
      for (int i = 0; i < 500; ++i) {
        center.addObserver(&me, [&](const std::shared_ptr<NSNotification>&) { ++delivered; }, std::nullopt, nullptr);
        center.postNotificationName("n", nullptr);
        center.removeObserver(&me);
      }
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads times 500 posts give 2000 deliveries at least. Posts from other threads may add
  // more, so no exact count can be expected.
  EXPECT_GE(delivered.load(), 2000);  // each thread's own observer saw its own post
}

}  // namespace
