/*
 * Checks how calendar access is asked for, recorded and read back. The application identifier and
 * the current prompt are static settings: a test chooses them, sends a request through request(),
 * which turns the asynchronous completion into a plain Answer, and compares that answer with the
 * status the store reports. The status comes from what earlier requests recorded for that
 * identifier, unless a system-wide policy file decides. One test starts this same program a second
 * time, so that two processes record answers at once, and then looks up all 200 of them.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "tests/calendar/CalendarTesting.h"
#include "zrkeel/platform/eventkit/EKAuthorization.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"

extern char** environ;

namespace {

using zrkeel::testing::CalendarEnvironment;
using zrkeel::testing::FakePrompt;

struct Answer {
  bool granted = false;
  std::shared_ptr<NSError> error;
  std::thread::id thread;
  int calls = 0;
};

// Requests access and waits for the one completion.
Answer request(EKEventStore& store) {
  std::promise<void> done;
  Answer answer;
  std::atomic<bool> returned{false};
  bool calledDuringRequest = false;
  // Holds the access thread until the request has returned, so that a completion run
  // inside the request call is told apart from one that merely came quickly.
  zrkeel::platform::eventkit::runOnAccessThread([&] {
    while (!returned) std::this_thread::yield();
  });
  store.requestAccessToEntityType(EKEntityTypeEvent, [&](bool granted, const std::shared_ptr<NSError>& error) {
    calledDuringRequest = !returned;
    answer.granted = granted;
    answer.error = error;
    answer.thread = std::this_thread::get_id();
    // A promise can be set once and throws on a second set_value, so a repeated completion is only
    // counted. A test can then see it as calls == 2.
    if (++answer.calls == 1) done.set_value();
  });
  returned = true;
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The drain comes before the result is read: a second completion still queued would be counted
  // in calls, and the lambdas hold references to this function's locals, which must outlive them.
  zrkeel::testing::drainAccessThread();
  EXPECT_FALSE(calledDuringRequest);
  return answer;
}

TEST(EKAuthorization, TheFilePolicyRecordsAnswersPerApplication) {
  CalendarEnvironment env;
  EKAuthorizationPolicy::setApplicationIdentifier("org.example.Notes [beta]");
  auto store = std::make_shared<EKEventStore>();
  EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusNotDetermined);

  auto prompt = std::make_shared<FakePrompt>(false);
  EKAccessPrompt::setCurrentPrompt(prompt);
  Answer refused = request(*store);
  EXPECT_FALSE(refused.granted);
  EXPECT_FALSE(refused.error);
  EXPECT_NE(refused.thread, std::this_thread::get_id());
  EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusDenied);
  // Asked again, the recorded answer stands and the user is not asked twice.
  EXPECT_FALSE(request(*store).granted);
  EXPECT_EQ(prompt->asked, 1);

  // Another application has its own record; without a prompt its request is granted.
  EKAuthorizationPolicy::setApplicationIdentifier("/usr/bin/other-app");
  EKAccessPrompt::setCurrentPrompt(nullptr);
  EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusNotDetermined);
  EXPECT_TRUE(request(*store).granted);
  EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusAuthorized);
  // Back to the first identifier: its refusal must have survived the writing of the other
  // application's record.
  EKAuthorizationPolicy::setApplicationIdentifier("org.example.Notes [beta]");
  EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusDenied);

  // A system-wide policy overrides what users recorded.
  std::filesystem::create_directories(env.file("system/zrkeel"));
  std::ofstream(env.file("system/zrkeel/calendar-access.conf")) << "[Policy]\nAllowed=false\n";
  EKAuthorizationPolicy::setApplicationIdentifier("/usr/bin/other-app");
  EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusRestricted);
  // No prompt is set here, which above was enough for a grant, and this application is recorded as
  // authorized. The refusal can therefore come from the policy file alone.
  EXPECT_FALSE(request(*store).granted);
  EKAuthorizationPolicy::setApplicationIdentifier("");
}

// A prompt that fails gave no answer: nothing is recorded, and the next request asks again.
TEST(EKAuthorization, AFailedPromptRecordsNothing) {
  CalendarEnvironment env;
  auto store = std::make_shared<EKEventStore>();
  auto failing = std::make_shared<FakePrompt>(false, NSError::errorWithDomain("TestDomain", 1, "no display"));
  EKAccessPrompt::setCurrentPrompt(failing);
  Answer answer = request(*store);
  EXPECT_FALSE(answer.granted);
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->domain(), "TestDomain");
  EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusNotDetermined);

  auto granting = std::make_shared<FakePrompt>(true);
  EKAccessPrompt::setCurrentPrompt(granting);
  EXPECT_TRUE(request(*store).granted);
  EXPECT_EQ(granting->asked, 1);
  EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusAuthorized);
}

// Records answers for many applications; run as a child by the race test.
void recordMany(const std::string& prefix) {
  auto policy = EKAuthorizationPolicy::filePolicy();
  for (int i = 0; i < 100; ++i) {
    EKAuthorizationPolicy::setApplicationIdentifier(prefix + std::to_string(i));
    std::shared_ptr<NSError> error;
    // ASSERT_TRUE leaves recordMany on the first failure, not the test that called it. The message
    // is built only on failure, so error is not dereferenced after a success.
    ASSERT_TRUE(policy->recordStatus(EKEntityTypeEvent, EKAuthorizationStatusAuthorized, &error))
        << error->description();
  }
  EKAuthorizationPolicy::setApplicationIdentifier("");
}

TEST(EKAuthorizationRaceChild, Records) {
  if (!std::getenv("ZRKEEL_RACE_CHILD")) GTEST_SKIP() << "run by EKAuthorization.ConcurrentRecordsFromTwoProcessesKeepEveryAnswer";
  recordMany("child-");
}

TEST(EKAuthorization, ConcurrentRecordsFromTwoProcessesKeepEveryAnswer) {
  CalendarEnvironment env;
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = "--gtest_filter=EKAuthorizationRaceChild.Records";
  char* argv[] = {self.data(), filter.data(), nullptr};
  // The child gets a copy of the environment at the spawn, so the variable is set just around it;
  // without it the child's test would skip itself.
  setenv("ZRKEEL_RACE_CHILD", "1", 1);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ), 0);
  unsetenv("ZRKEEL_RACE_CHILD");
  recordMany("parent-");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that skipped its test would also exit with 0. That case shows up below instead, as 100
  // lost answers.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  int lost = 0;
  for (const char* prefix : {"parent-", "child-"}) {
    for (int i = 0; i < 100; ++i) {
      EKAuthorizationPolicy::setApplicationIdentifier(prefix + std::to_string(i));
      if (EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent) != EKAuthorizationStatusAuthorized) ++lost;
    }
  }
  EKAuthorizationPolicy::setApplicationIdentifier("");
  EXPECT_EQ(lost, 0);
}

TEST(EKAuthorization, AnAnswerThatCannotBeRecordedComesWithAnError) {
  CalendarEnvironment env;
  // A file where the configuration folder should be: even root cannot write there.
  std::ofstream(env.config) << "not a folder";
  auto store = std::make_shared<EKEventStore>();
  // The test sets no prompt, so the request is granted, and the grant stands although it could not
  // be written down. Here an error comes along with granted == true, so an error alone does not
  // mean a refusal.
  Answer answer = request(*store);
  EXPECT_TRUE(answer.granted);
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->code(), EKErrorAccessNotRecorded);
  EXPECT_NE(answer.error->description().find("could not be recorded"), std::string::npos) << answer.error->description();
  EXPECT_EQ(answer.calls, 1);
}

}  // namespace
