/*
 * Exercises the calendar service from outside: a temporary calendar folder, a fake authorization
 * policy and a fake access prompt take the platform's part, and results are read back through a
 * fresh store, captured standard output and notification counts. install() has to come before
 * initWithToken(), because the status at that moment decides whether a service is made. With
 * access authorized, adds and searches finish before they return; with access undetermined they
 * run on another thread after the prompt is answered, so those tests drain that thread before
 * looking at results. Policy, prompt, environment and notification centre are shared by the whole
 * process. Exit and thread exhaustion are tried in child processes.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <any>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/calendar/CalendarTesting.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "zrkeel/platform/foundation/NSNotificationCenter.h"
#include "zrkeel/ApplicationEventKit.h"
#include "zrkeel/ZREventKit.h"
#include "tests/support/FailingAllocations.h"
#include "tests/support/RefusedThreads.h"

// POSIX leaves this declaration to the program. posix_spawn is handed it below, so the child
// inherits the variables set with setenv just before.
extern char** environ;

namespace {

using namespace zrkeel::testing;

// The whole line with its newline, since the output is compared exactly: two refused operations
// must give this text twice and nothing more.
constexpr const char* kRefusal = "executeOnEventStore(action:) no authorization to create events.\n";

using Records = std::vector<std::shared_ptr<ZRMeetingEvent>>;

// A temporary store with an installed policy and prompt, and the events it holds.
class EventKitTest : public ::testing::Test {
 protected:
  // Replaces the current policy and prompt, which services then consult. Unless a prompt is passed
  // in, a new one that grants is made, so its count of questions starts again. Call it before
  // making a service; a test can still change policy->status afterwards, because the pointer is
  // shared.
  void install(EKAuthorizationStatus status, std::shared_ptr<FakePrompt> answering = nullptr) {
    policy = std::make_shared<FakePolicy>(status);
    EKAuthorizationPolicy::setCurrentPolicy(policy);
    prompt = answering ? answering : std::make_shared<FakePrompt>(true);
    EKAccessPrompt::setCurrentPrompt(prompt);
  }

  // Reads through a new store on each call, so the result shows what reached the folder and not
  // what a service's own store may hold in memory. The default range is the year 2026, in which
  // the dates of the added events lie.
  std::vector<std::shared_ptr<EKEvent>> stored(const char* from = "2026-01-01T00:00Z",
                                               const char* to = "2027-01-01T00:00Z") {
    auto store = std::make_shared<EKEventStore>();
    return store->eventsMatchingPredicate(store->predicateForEventsWithStartDate(utc(from), utc(to), std::nullopt));
  }

  // Supplies a valid one-hour slot, so that only access, title and notes vary between callers.
  // Passing std::nullopt for the notes adds an event without any, which differs from an empty
  // text.
  void add(ZREventKit& kit, const char* title = "Review", std::optional<std::string> notes = "Bring slides") {
    kit.addEventToCalendar(title, utc("2026-03-02T09:00Z"), utc("2026-03-02T10:00Z"), notes);
  }

  // Declared first and therefore destroyed last, after the policy and prompt pointers of the
  // fixture.
  CalendarEnvironment env;
  std::shared_ptr<FakePolicy> policy;
  std::shared_ptr<FakePrompt> prompt;
};

TEST_F(EventKitTest, StatusDecidesWhetherAServiceIsMadeWhateverTheToken) {
  struct Case {
    EKAuthorizationStatus status;
    bool expected;
  };
  // Only "not determined" and "authorized" give a service. The value 7 matches none of the named
  // statuses and checks that an unknown one is refused rather than let through.
  const Case cases[] = {
      {EKAuthorizationStatusNotDetermined, true},
      {EKAuthorizationStatusRestricted, false},
      {EKAuthorizationStatusDenied, false},
      {EKAuthorizationStatusAuthorized, true},
      {static_cast<EKAuthorizationStatus>(7), false},
  };
  for (const Case& c : cases) {
    install(c.status);
    EXPECT_EQ(ZREventKit::canAddEventsToCalendar(), c.expected) << c.status;
    auto held = std::make_shared<int>(1);
    // No token, a number, a text and a shared pointer: the outcome must depend on the status
    // alone. The pointer also serves to detect a token that is held on to.
    std::vector<std::any> tokens{std::any{}, std::any{42}, std::any{std::string("t")}, std::any{held}};
    ::testing::internal::CaptureStdout();
    for (auto& token : tokens) {
      EXPECT_EQ(ZREventKit::initWithToken(std::move(token)) != nullptr, c.expected) << c.status;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // refusing a service is silent
    // Drops whatever the moved-from tokens still contain; after that, only the test's own pointer
    // may be counted.
    tokens.clear();
    EXPECT_EQ(held.use_count(), 1);  // the token was not kept
    EXPECT_EQ(prompt->asked, 0);     // making a service never asks
  }
}

TEST_F(EventKitTest, AuthorizedAddSavesBeforeReturningAndWritesNothing) {
  install(EKAuthorizationStatusAuthorized);
  auto kit = ZREventKit::initWithToken();
  ::testing::internal::CaptureStdout();
  add(*kit);
  add(*kit, "No notes", std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  auto events = stored();
  ASSERT_EQ(events.size(), 2u);
  // Both events start at 09:00, so these indexes also require that events with equal starts come
  // back in the order in which they were added.
  EXPECT_EQ(events[0]->title(), "Review");
  EXPECT_EQ(events[0]->notes(), "Bring slides");
  EXPECT_EQ(events[0]->startDate(), utc("2026-03-02T09:00Z"));
  EXPECT_EQ(events[0]->endDate(), utc("2026-03-02T10:00Z"));
  // No calendar was written beforehand, so this is the title of the one the store used by default.
  EXPECT_EQ(events[0]->calendar()->title(), "Calendar");
  EXPECT_EQ(events[1]->title(), "No notes");
  EXPECT_FALSE(events[1]->notes());
  EXPECT_EQ(prompt->asked, 0);
}

TEST_F(EventKitTest, RefusedAccessWritesOneLinePerOperationAndDoesNothing) {
  for (auto status : {EKAuthorizationStatusRestricted, EKAuthorizationStatusDenied}) {
    // The service has to be made while access is authorized, as initWithToken() gives none for
    // either of the two statuses tested here.
    install(EKAuthorizationStatusAuthorized);
    auto kit = ZREventKit::initWithToken();
    ASSERT_TRUE(kit);
    // Works because the service asks the policy again for each operation; a status remembered from
    // its creation would let the add and the search through.
    policy->status = status;  // changed after the service was made
    bool called = false;
    ::testing::internal::CaptureStdout();
    add(*kit);
    kit->findMeetingEventsWithStartDate(utc("2026-01-01T00:00Z"), utc("2027-01-01T00:00Z"),
                                        [&](const Records&) { called = true; });
    // One line for the add and one for the search. The search's handler is not called at all, not
    // even with an empty list, so a caller cannot take a refusal for "no events".
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(kRefusal) + kRefusal);
    EXPECT_FALSE(called);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(prompt->asked, 0);
  }
}

TEST_F(EventKitTest, NotDeterminedAsksOnceAndRunsOnlyWhenGranted) {
  for (bool grant : {true, false}) {
    // The granted round leaves one saved event behind. Without a clean folder the refused round
    // would count it and fail its expectation of 0.
    std::filesystem::remove_all(env.calendars);
    // Holding the answer back keeps both requests pending together, which is what makes the count
    // of one question meaningful.
    auto held = std::make_shared<FakePrompt>(grant, nullptr, /*holdUntilReleased=*/true);
    install(EKAuthorizationStatusNotDetermined, held);
    auto kit = ZREventKit::initWithToken();
    ASSERT_TRUE(kit);
    std::atomic<bool> called{false};
    std::thread::id handlerThread;
    // A value that the search cannot give here, so an unwritten result is not mistaken for a real
    // count. Like handlerThread it is a plain variable written on the other thread, and is read
    // only after the drain.
    std::size_t found = 99;
    ::testing::internal::CaptureStdout();
    // Both requests are made before the first is answered.
    add(*kit, "Granted m1-2-3");
    // Requests are carried out in the order they were made: the search finds the one event because
    // the add ahead of it, with m1-2-3 in its title, has been saved by then.
    kit->findMeetingEventsWithStartDate(utc("2026-01-01T00:00Z"), utc("2027-01-01T00:00Z"), [&](const Records& r) {
      handlerThread = std::this_thread::get_id();
      found = r.size();
      called = true;
    });
    // The release has to come before the drain, and both before the captured output is read, or
    // the requests could still be unanswered when the checks run.
    held->release();
    drainAccessThread();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(prompt->asked, 1);  // the answer was recorded, so the second request did not ask again
    EXPECT_NE(prompt->asked_on, std::this_thread::get_id());
    EXPECT_EQ(stored().size(), grant ? 1u : 0u);
    EXPECT_EQ(called, grant);
    if (grant) {
      EXPECT_EQ(found, 1u);
      EXPECT_NE(handlerThread, std::this_thread::get_id());  // on the platform's thread
    }
    // The answer changes the policy's status, which is how the second request knew the outcome
    // without a question of its own.
    EXPECT_EQ(policy->status, grant ? EKAuthorizationStatusAuthorized : EKAuthorizationStatusDenied);
  }
}

TEST_F(EventKitTest, AnAccessErrorIsWrittenAndAGrantStillRuns) {
  for (bool grant : {true, false}) {
    std::filesystem::remove_all(env.calendars);
    auto error = NSError::errorWithDomain("TestDomain", 7, "prompt trouble");
    // This prompt answers without being held and passes an error along with either answer, so
    // error and grant are tested independently of each other.
    install(EKAuthorizationStatusNotDetermined, std::make_shared<FakePrompt>(grant, error));
    auto kit = ZREventKit::initWithToken();
    ::testing::internal::CaptureStdout();
    add(*kit);
    drainAccessThread();
    // The same single line is expected for both answers: a denial that comes with an error does
    // not add the "no authorization" line to it.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "executeOnEventStore(action:) failed with error Error Domain=TestDomain Code=7 \"prompt trouble\".\n");
    // The grant decides whether the add runs, not the error: 1 event in the first round and 0 in
    // the second.
    EXPECT_EQ(stored().size(), grant ? 1u : 0u);
  }
}

TEST_F(EventKitTest, AFailedSaveWritesOneLineWithTheError) {
  install(EKAuthorizationStatusAuthorized);
  // The only calendar file cannot be parsed: there is no default calendar to save to.
  std::ofstream(env.calendars + "/Calendar.ics") << "not a calendar";
  auto kit = ZREventKit::initWithToken();
  ::testing::internal::CaptureStdout();
  add(*kit);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "addEventToCalendar(_:startDate:endDate:notes:) failed with error Error Domain=EKErrorDomain Code=1 "
            "\"No calendar has been set.\".\n");
  // The failed save must leave the unreadable file as it was, neither repaired nor overwritten.
  EXPECT_EQ(readAll(env.calendars + "/Calendar.ics"), "not a calendar");

  // An end before the start goes to the store unchanged, which refuses it.
  std::filesystem::remove(env.calendars + "/Calendar.ics");
  ::testing::internal::CaptureStdout();
  // The start is 10:00 and the end 09:00. The unreadable file had to be removed first, otherwise
  // the missing calendar (code 1) would again be the error instead of the dates (code 4).
  kit->addEventToCalendar("Backwards", utc("2026-03-02T10:00Z"), utc("2026-03-02T09:00Z"), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "addEventToCalendar(_:startDate:endDate:notes:) failed with error Error Domain=EKErrorDomain Code=4 "
            "\"The start date must be before the end date.\".\n");
}

TEST_F(EventKitTest, APendingRequestOutlivesItsService) {
  // One held prompt serves both services below, so a single release answers the add of the first
  // and the search of the second.
  auto held = std::make_shared<FakePrompt>(true, nullptr, /*holdUntilReleased=*/true);
  install(EKAuthorizationStatusNotDetermined, held);
  // A pending add holds the store and the event's values, not the service.
  {
    auto kit = ZREventKit::initWithToken();
    std::weak_ptr<ZREventKit> weak = kit;
    add(*kit, "After m1-2-3");
    // Drops the only strong reference the test has; if the pending add captured the service, the
    // weak pointer would still be alive on the next line.
    kit.reset();
    EXPECT_TRUE(weak.expired());
  }
  // A pending search holds the service until it is answered.
  std::atomic<bool> searched{false};
  {
    auto kit = ZREventKit::initWithToken();
    std::weak_ptr<ZREventKit> weak = kit;
    // The handler refers to a local of the test, which therefore has to live until the drain is
    // over. It looks for exactly one record: the event "After m1-2-3" from the earlier add.
    kit->findMeetingEventsWithStartDate(utc("2026-01-01T00:00Z"), utc("2027-01-01T00:00Z"),
                                        [&](const Records& r) { searched = r.size() == 1; });
    kit.reset();
    EXPECT_FALSE(weak.expired());
    held->release();
    // Once this returns, the pending request and all that it captured must be gone, or the weak
    // pointer could not have expired.
    drainAccessThread();
    EXPECT_TRUE(weak.expired());  // and lets it go once answered
  }
  EXPECT_TRUE(searched);  // it found what the add of the service that was gone saved
  auto events = stored();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->title(), "After m1-2-3");
}

// The fixtures of the search: in file order, not in start order.
const char* kMeetingEvents =
    "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20260302T130000Z\r\nSUMMARY:Echo\r\n"
    "DESCRIPTION:join m7-8-9 or m1-1-1\r\nORGANIZER:mailto:nobody@example.com\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260302T090000Z\r\nDTEND:20260302T093000Z\r\nSUMMARY:Alpha m9-9-9\r\n"
    "LOCATION:Room m1-2-3\r\nDESCRIPTION:notes m4-5-6\r\nORGANIZER;CN=Ada Lovelace:mailto:ada@example.com\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260302T100000Z\r\nSUMMARY:Beta\r\nLOCATION:Room 4\r\n"
    "DESCRIPTION:nothing here\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20260302T110000Z\r\nLOCATION:\r\nDESCRIPTION:no id here\r\n"
    "SUMMARY:Weekly m12-345-678\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20260302T120000Z\r\nLOCATION:m12-345-6789\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:f\r\nDTSTART:20260302T140000Z\r\nLOCATION:m123-45-6\r\n"
    "DESCRIPTION:M12-345-678 m12-3456-7\r\nSUMMARY:Foxtrot\r\nEND:VEVENT\r\n";

// An identifier, as these fixtures show it, is a small m and three groups of digits, with at most
// two digits in the first and three in the others. Foxtrot has none: m123-45-6 has three digits in
// front, M12-345-678 a capital, m12-3456-7 four in the middle. In m12-345-6789 the match ends
// after 678. Echo's notes hold two identifiers, and the first one counts.
TEST_F(EventKitTest, SearchKeepsEventsWithAnIdentifierInStoreOrder) {
  install(EKAuthorizationStatusAuthorized);
  env.writeCalendar("meetings.ics", "Meetings", kMeetingEvents);
  auto kit = ZREventKit::initWithToken();
  Records records;
  int calls = 0;
  ::testing::internal::CaptureStdout();
  kit->findMeetingEventsWithStartDate(utc("2026-03-02T00:00Z"), utc("2026-03-03T00:00Z"), [&](const Records& r) {
    records = r;
    ++calls;
  });
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(calls, 1);  // before the call returned
  // Six events lie in the period; Beta and Foxtrot are dropped for want of an identifier. Echo is
  // first in the file but starts at 13:00, so it comes last.
  ASSERT_EQ(records.size(), 4u);
  struct Expected {
    const char* id;
    std::optional<std::string> title, organizer;
    const char* start;
  };
  const Expected expected[] = {
      {"m1-2-3", "Alpha m9-9-9", "Ada Lovelace", "2026-03-02T09:00Z"},  // location before notes and title
      {"m12-345-678", "Weekly m12-345-678", std::nullopt, "2026-03-02T11:00Z"},
      {"m12-345-678", std::nullopt, std::nullopt, "2026-03-02T12:00Z"},  // the cut third group
      {"m7-8-9", "Echo", std::nullopt, "2026-03-02T13:00Z"},  // an organizer without a name
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]->meetingId(), expected[i].id) << i;
    EXPECT_EQ(records[i]->title(), expected[i].title) << i;
    EXPECT_EQ(records[i]->organizer(), expected[i].organizer) << i;
    EXPECT_EQ(records[i]->startDate(), utc(expected[i].start)) << i;
  }

  // A period without events: an empty list, at once.
  calls = 0;
  // The handler must be called even when nothing is found, so that a caller waiting for the answer
  // gets one.
  kit->findMeetingEventsWithStartDate(utc("2030-01-01T00:00Z"), utc("2030-02-01T00:00Z"), [&](const Records& r) {
    EXPECT_TRUE(r.empty());
    ++calls;
  });
  EXPECT_EQ(calls, 1);
}

// The series starts on 2 March and repeats weekly ten times, but the period ends on 29 March, so
// only the 2nd, 9th, 16th and 23rd count. New York is on daylight time by 10 March, four hours
// behind UTC, which puts 09:00 there at 13:00Z, between the second and third occurrence.
TEST_F(EventKitTest, SearchGivesARecordPerOccurrenceAndHonoursZones) {
  install(EKAuthorizationStatusAuthorized);
  env.writeCalendar("series.ics", "",
                    "BEGIN:VEVENT\r\nUID:w\r\nDTSTART:20260302T080000Z\r\nDTEND:20260302T083000Z\r\n"
                    "SUMMARY:Standup\r\nLOCATION:m5-55-555\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nUID:ny\r\nDTSTART;TZID=America/New_York:20260310T090000\r\n"
                    "DTEND;TZID=America/New_York:20260310T100000\r\nSUMMARY:New York m2-2-2\r\nEND:VEVENT\r\n");
  auto kit = ZREventKit::initWithToken();
  Records records;
  kit->findMeetingEventsWithStartDate(utc("2026-03-01T00:00Z"), utc("2026-03-29T00:00Z"),
                                      [&](const Records& r) { records = r; });
  std::vector<std::string> got;
  // Joins identifier and start into one text, such as m2-2-2@2026-03-10T13:00:00Z, so that one
  // comparison checks values, number and order together.
  for (const auto& r : records) got.push_back(r->meetingId() + "@" + NSDateISO8601String(*r->startDate(), true));
  EXPECT_EQ(got, (std::vector<std::string>{"m5-55-555@2026-03-02T08:00:00Z", "m5-55-555@2026-03-09T08:00:00Z",
                                           "m2-2-2@2026-03-10T13:00:00Z",  // 09:00 EDT
                                           "m5-55-555@2026-03-16T08:00:00Z", "m5-55-555@2026-03-23T08:00:00Z"}));
  // The New York event is not in the hour that its wall-clock time names in UTC.
  kit->findMeetingEventsWithStartDate(utc("2026-03-10T09:00Z"), utc("2026-03-10T10:00Z"),
                                      [&](const Records& r) { records = r; });
  // The records still held the five of the first search, so an empty list also proves that the
  // handler was called again.
  EXPECT_TRUE(records.empty());
}

TEST_F(EventKitTest, AnAddedEventIsFoundBySearch) {
  install(EKAuthorizationStatusAuthorized);
  auto kit = ZREventKit::initWithToken();
  // The identifier stands only in the notes, so finding the event shows that notes survive the way
  // through the store and are searched.
  kit->addEventToCalendar("Sync", utc("2026-05-04T15:00Z"), utc("2026-05-04T15:30Z"), "Dial m31-415-926 to join");
  Records records;
  kit->findMeetingEventsWithStartDate(utc("2026-05-04T00:00Z"), utc("2026-05-05T00:00Z"),
                                      [&](const Records& r) { records = r; });
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->meetingId(), "m31-415-926");
  EXPECT_EQ(records[0]->title(), "Sync");
  EXPECT_EQ(records[0]->startDate(), utc("2026-05-04T15:00Z"));
}

// Counts ZREventStoreChanged and the store notifications behind them.
struct ChangeCounter {
  // Registers under its own address, with callbacks that use that address, so a counter must stay
  // where it was made. Neither registration names a sender: posts from any object are counted.
  ChangeCounter() {
    NSNotificationCenter::defaultCenter().addObserver(
        this, [this](const std::shared_ptr<NSNotification>& n) {
          ++library;
          if (n->object() || n->userInfo()) ++withPayload;
        }, ZREventStoreChanged(), nullptr);
    NSNotificationCenter::defaultCenter().addObserver(
        this, [this](const std::shared_ptr<NSNotification>&) { ++store; }, EKEventStoreChangedNotification, nullptr);
  }
  // Without this the centre would go on calling callbacks that point at a destroyed counter.
  ~ChangeCounter() { NSNotificationCenter::defaultCenter().removeObserver(this); }
  // Atomic because the folder watch posts from its own thread while the test reads the counts.
  std::atomic<int> library{0}, store{0}, withPayload{0};
};

TEST_F(EventKitTest, AChangeByAnotherProgramIsRepostedOnceByTheOwningService) {
  install(EKAuthorizationStatusAuthorized);
  auto kitA = ZREventKit::initWithToken();
  std::string otherFolder = env.file("other-calendars");
  // Must come between the two services: A's store has taken its folder from the variable already,
  // and only B's store gets the new one.
  setenv("ZRKEEL_CALENDAR_DIR", otherFolder.c_str(), 1);
  auto kitB = ZREventKit::initWithToken();  // its own store, on another folder
  ChangeCounter changes;

  // Another program writes a calendar into A's folder.
  std::string command = "printf 'BEGIN:VCALENDAR\\r\\nVERSION:2.0\\r\\nPRODID:x\\r\\nEND:VCALENDAR\\r\\n' > '" +
                        env.calendars + "/added.ics'";
  // The shell runs as a separate process, so the change can reach the store only through its watch
  // on the folder.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Waits for the first post only. The drain after it lets any further notification arrive before
  // the counts are checked: if B re-posted A's change as well, the library count would be 2.
  ASSERT_TRUE(waitUntil([&] { return changes.library == 1; }));
  drainFolderWatches();
  EXPECT_EQ(changes.library, 1);
  EXPECT_EQ(changes.store, 1);
  EXPECT_EQ(changes.withPayload, 0);

  // A service that is gone re-posts nothing.
  kitA.reset();
  env.writeCalendar("later.ics", "", "");
  drainFolderWatches();
  EXPECT_EQ(changes.library, 1);
  // The store count stays at 1 too: A's store went with its service, and B's store watches the
  // other folder.
  EXPECT_EQ(changes.store, 1);
}

TEST_F(EventKitTest, EventStoreChangedRepostsWithoutObjectOrUserInfo) {
  install(EKAuthorizationStatusAuthorized);
  auto kit = ZREventKit::initWithToken();
  ChangeCounter changes;
  auto sender = std::make_shared<EKEventStore>();
  auto info = std::make_shared<const NSNotificationUserInfo>(NSNotificationUserInfo{{"key", "value"}});
  // Called directly, the method re-posts whatever store the notification comes from, and drops
  // both the sender and the user info.
  kit->eventStoreChanged(std::make_shared<NSNotification>(EKEventStoreChangedNotification, sender, info));
  EXPECT_EQ(changes.library, 1);
  EXPECT_EQ(changes.withPayload, 0);
  // Another store's notification does not reach this service.
  NSNotificationCenter::defaultCenter().postNotificationName(EKEventStoreChangedNotification, sender, info);
  // The service listens to its own store only, so this post, which goes through the centre, leaves
  // the count at 1 and does not make it 2.
  EXPECT_EQ(changes.library, 1);
}

TEST(ZREventStoreChanged, BothFormsAreTheSameValueEveryTime) {
  std::vector<const NSNotificationName*> seen(8);
  std::vector<std::thread> threads;
  // The threads ask for the name at about the same time. Each writes to its own slot of a vector
  // sized beforehand, so no lock is needed, and i is copied because the loop goes on changing it.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &ZREventStoreChanged(); });
  for (auto& t : threads) t.join();
  // Compares addresses and not texts: every caller must get a reference to the one object.
  for (const auto* name : seen) EXPECT_EQ(name, &ZREventStoreChanged());
  EXPECT_EQ(ZREventStoreChanged(), "ZREventStoreChangedNotification");
  EXPECT_EQ(&ApplicationEventKit::ZREventStoreChanged(), &ZREventStoreChanged());
}

struct PlainDelegate : NSObject {};
struct EventKitDelegate : NSObject, ZRApplicationEventKit {
  std::shared_ptr<ZREventKit> service;
  // Counts the calls of a const method, hence mutable.
  mutable int asked = 0;
  std::shared_ptr<ZREventKit> eventKit() const override {
    ++asked;
    return service;
  }
};

TEST_F(EventKitTest, TheAppDelegateHookFindsAnAdoptingDelegateOnly) {
  install(EKAuthorizationStatusAuthorized);
  auto app = NSApplication::sharedApplication();
  EXPECT_EQ(app, NSApplication::sharedApplication());
  // The application object is shared by the process, so the test begins from a known state with no
  // delegate and clears the delegate again at the end.
  app->setDelegate(nullptr);
  EXPECT_FALSE(ApplicationEventKit::eventKitAppDelegate(app));
  auto plain = std::make_shared<PlainDelegate>();
  app->setDelegate(plain);
  EXPECT_FALSE(ApplicationEventKit::eventKitAppDelegate(app));

  auto delegate = std::make_shared<EventKitDelegate>();
  delegate->service = ZREventKit::initWithToken();
  app->setDelegate(delegate);
  auto found = ApplicationEventKit::eventKitAppDelegate(app);
  ASSERT_TRUE(found);
  // The interface is the second base class, so its address inside the delegate can differ from the
  // delegate's own; the cast makes the two pointers comparable.
  EXPECT_EQ(found.get(), static_cast<ZRApplicationEventKit*>(delegate.get()));
  EXPECT_EQ(delegate->asked, 0);  // the hook does not ask for the service
  EXPECT_EQ(found->eventKit(), delegate->service);
  app->setDelegate(nullptr);
}

// A service held in a global, as an application delegate keeps it, while the store keeps
// changing: it is destroyed during the exit, after the library's own globals, and the
// watch thread posts meanwhile. Run as a child by the test below.
std::shared_ptr<ZREventKit> heldForTheWholeProcess;

TEST(ZREventKitExitChild, HoldsAServiceUntilExit) {
  // In an ordinary run the variable is not set and the test skips itself, as its writer thread
  // never stops and would disturb the tests that follow.
  if (!std::getenv("ZRKEEL_EXIT_CHILD")) GTEST_SKIP() << "run by ZREventKitExit.AServiceInAGlobalOutlivesNothing";
  // There is no fixture here: the policy is set by hand, and the calendar folder comes from the
  // environment inherited from the parent.
  EKAuthorizationPolicy::setCurrentPolicy(std::make_shared<FakePolicy>(EKAuthorizationStatusAuthorized));
  heldForTheWholeProcess = ZREventKit::initWithToken();
  ASSERT_TRUE(heldForTheWholeProcess);
  // Plain system calls only: the writer runs on through the exit, past the C++ runtime.
  static const auto* path = new std::string(std::string(std::getenv("ZRKEEL_CALENDAR_DIR")) + "/busy.ics");
  // Allocated and never freed, like the path: the detached thread goes on using both while static
  // objects are being destroyed. Two different texts make each write a real change of content.
  static const auto* texts = new std::string[2]{calendarText("Busy", ""), calendarText("Busier", "")};
  std::thread([] {
    for (unsigned i = 0;; ++i) {
      // Truncates and rewrites in place, so the watching side can also meet an empty or
      // half-written file.
      int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) {
        const std::string& text = texts[i % 2];
        // The empty if only uses the result, which some C libraries insist on; a failed write
        // needs no handling because the loop writes again 3 ms later.
        if (::write(fd, text.data(), text.size()) < 0) {}
        ::close(fd);
      }
      ::usleep(3000);
    }
  }).detach();
  // Leaves time for up to about 130 writes, so the watch is busy when the test returns and the
  // exit begins.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

TEST(ZREventKitExit, AServiceInAGlobalOutlivesNothing) {
  CalendarEnvironment env;
  // Whether a post coincides with the destruction is a matter of timing, so the exit is tried
  // several times.
  for (int run = 0; run < 3; ++run) {
    // Linux's link to the running program, which finds the test binary whatever the working
    // directory is.
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=ZREventKitExitChild.HoldsAServiceUntilExit";
    // posix_spawn wants writable char pointers and a closing null; the two strings have to live
    // until it has returned.
    char* argv[] = {self.data(), filter.data(), nullptr};
    setenv("ZRKEEL_EXIT_CHILD", "1", 1);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ), 0);
    unsetenv("ZRKEEL_EXIT_CHILD");
    int status = 0;
    // Polls instead of blocking: waitpid gives 0 while the child runs and its id once it has
    // ended, so a hang becomes a failure after 60 seconds and does not stop the whole run.
    ASSERT_TRUE(waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(60)))
        << "the child hangs at exit";
    // A child killed by a signal did not exit at all, so a crash during the exit fails here just
    // as a non-zero code does.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// With no thread to be had (the system's processes used up) a service is still made
// and works, unwatched, and an access request that cannot be asked says so at once in
// the access-error line. In a child, which cannot have its threads back.
TEST_F(EventKitTest, WithoutThreadsAServiceWorksAndSaysWhyAccessCannotBeAsked) {
  // The fast style forks without starting the program again, so the child has the fixture, policy
  // and folder as they are at this point.
  GTEST_FLAG_SET(death_test_style, "fast");
  install(EKAuthorizationStatusAuthorized);
  const std::string root = env.file("");
  // The exit code names the step that went wrong: 2 threads not refused, 3 no service, 4 search, 5
  // wrong message, 6 wrong number of stored events. The captured text is copied to stderr because
  // the pattern at the end is matched against that stream only. One stored event is right: the
  // planning one was saved, the one that could not ask was not. _Exit leaves without running
  // destructors or exit handlers.
  EXPECT_EXIT(
      {
        if (!refuseNewThreads(root)) std::_Exit(2);
        auto kit = ZREventKit::initWithToken();
        if (!kit) std::_Exit(3);
        add(*kit, "Planning m12-345-678");
        Records records;
        kit->findMeetingEventsWithStartDate(utc("2026-01-01T00:00Z"), utc("2027-01-01T00:00Z"),
                                            [&](const Records& r) { records = r; });
        if (records.size() != 1) std::_Exit(4);
        policy->status = EKAuthorizationStatusNotDetermined;
        ::testing::internal::CaptureStdout();
        add(*kit, "Not asked");
        const std::string out = ::testing::internal::GetCapturedStdout();
        std::fputs(out.c_str(), stderr);
        if (out.rfind("executeOnEventStore(action:) failed with error ", 0) != 0) std::_Exit(5);
        std::_Exit(stored().size() == 1 ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "No thread could be started to ask for access");
}

// Without memory the service gives the documented answers: no service, the save-error
// line for an add, and a search's handler called with no events; never an exception.
TEST_F(EventKitTest, RefusedMemoryGivesTheDocumentedAnswers) {
  install(EKAuthorizationStatusAuthorized);
  env.writeCalendar("Work.ics", "Work",
                    "BEGIN:VEVENT\r\nUID:w\r\nDTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\n"
                    "SUMMARY:Weekly m12-345-678\r\nEND:VEVENT\r\n");
  ZREventStoreChanged();  // its one allocation, made once
  // The number of refusals must be above zero, here and below, or the test would pass without
  // having refused anything.
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault([] { return ZREventKit::initWithToken() != nullptr; },
                                                        std::equal_to<>(), [](bool made) { return !made; }),
            0u);

  auto kit = ZREventKit::initWithToken();
  ASSERT_TRUE(kit);
  // Arguments are built while memory is available, so that making them is not among the
  // allocations being refused.
  const NSDate from = utc("2026-03-01T00:00Z"), to = utc("2026-04-01T00:00Z");
  const NSDate start = utc("2026-03-02T09:00Z"), end = utc("2026-03-02T10:00Z");
  const std::string title = "Review";
  const std::optional<std::string> notes = "Bring slides";
  // An absent result means the handler was never called, an empty one that it was called without
  // events. Only the second is accepted when memory is refused.
  auto search = [&] {
    std::optional<std::vector<std::string>> found;
    kit->findMeetingEventsWithStartDate(from, to, [&](const Records& r) {
      // Lifts the refusal until the handler returns; otherwise the vector and the strings
      // collected here could fail in place of the service's own allocations.
      AllocationsAllowed handler;  // the test's own code
      found.emplace();
      for (const auto& record : r) found->push_back(record->meetingId());
    });
    return found;
  };
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(
                search, std::equal_to<>(), [](const auto& found) { return found && found->empty(); }),
            0u);

  // A running baseline: an attempt may still save its event despite a refusal, so each one is
  // compared with the count left by the one before.
  std::size_t saved = stored().size();
  std::size_t refused = refuseEachAllocationOf(
      [&] {
        {
          AllocationsAllowed capturing;
          ::testing::internal::CaptureStdout();
        }
        kit->addEventToCalendar(title, start, end, notes);
      },
      [&](bool) {
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::size_t now = stored().size();
        // Two outcomes are allowed: one more event and no output, or no event and the error line.
        // An event saved with an error, or lost in silence, fails.
        if (now == saved + 1) {
          EXPECT_EQ(out, "");
        } else {
          EXPECT_EQ(now, saved);
          // Only the beginning is compared, as the error that follows may differ with the
          // allocation that was refused.
          EXPECT_EQ(out.rfind("addEventToCalendar(_:startDate:endDate:notes:) failed with error ", 0), 0u) << out;
        }
        saved = now;
      });
  EXPECT_GT(refused, 0u);
}

}  // namespace
