#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tests/calendar/CalendarTesting.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "zrkeel/platform/foundation/NSNotificationCenter.h"
#include "tests/support/EdsPeer.h"
#include "tests/support/MissingParts.h"

// Helpers for the suites that read and write a private Evolution Data Server: one EDS
// per suite, a calendar store environment on its bus, the peer's answers as JSON, and a
// count of a store's change notifications.
namespace zrkeel::testing {

using Json = nlohmann::json;

// A suite whose tests share one private EDS, started before the first test and
// stopped after the last; each test runs with the store's folder, settings and access
// of its own (CalendarEnvironment, access granted) and the store reading both sources.
// Tests make calendars of their own names, so that they do not meet in a shared EDS.
class SharedEdsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    eds() = std::make_unique<PrivateEds>();
    if (eds()->running()) eds()->useInThisProcess();
  }
  static void TearDownTestSuite() { eds().reset(); }
  void SetUp() override {
    if (!eds()->running()) return skipForMissing("evolution-data-server", eds()->error());
    environment_ = std::make_unique<CalendarEnvironment>();
    setenv("ZRKEEL_CALENDAR_SOURCES", "folder,eds", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    EKAuthorizationPolicy::setCurrentPolicy(std::make_shared<FakePolicy>(EKAuthorizationStatusAuthorized));
  }
  void TearDown() override { environment_.reset(); }

  static std::unique_ptr<PrivateEds>& eds() {
    static std::unique_ptr<PrivateEds> shared;
    return shared;
  }
  CalendarEnvironment& env() { return *environment_; }

  // The peer's answers to the requests, each checked to be no error.
  static std::vector<Json> peer(const std::vector<Json>& requests) {
    std::vector<std::string> lines;
    for (const auto& r : requests) lines.push_back(r.dump());
    EdsPeerResult result = runEdsPeer(*eds(), lines);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<Json> answers;
    for (const auto& a : result.answers) {
      answers.push_back(Json::parse(a, nullptr, false));
      EXPECT_FALSE(answers.back().is_discarded()) << a;
      EXPECT_FALSE(answers.back().contains("error")) << a;
    }
    EXPECT_EQ(answers.size(), requests.size()) << result.err;
    answers.resize(requests.size());
    return answers;
  }
  // A new local calendar of the title; its source UID.
  static std::string newCalendar(const std::string& title) {
    return peer({{{"op", "new-calendar"}, {"title", title}}}).at(0).value("uid", "");
  }
  static Json add(const std::string& calendar, const std::string& vevent) {
    return {{"op", "add"}, {"calendar", calendar}, {"ics", vevent}};
  }

 private:
  std::unique_ptr<CalendarEnvironment> environment_;
};

inline std::string vevent(const std::string& uid, const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

// Counts the store's change notifications for as long as it lives.
class StoreChangeCounter {
 public:
  explicit StoreChangeCounter(const std::shared_ptr<EKEventStore>& store) {
    NSNotificationCenter::defaultCenter().addObserver(
        this, [this](const std::shared_ptr<NSNotification>&) { ++count; }, EKEventStoreChangedNotification,
        store.get());
  }
  ~StoreChangeCounter() { NSNotificationCenter::defaultCenter().removeObserver(this); }
  StoreChangeCounter(const StoreChangeCounter&) = delete;
  StoreChangeCounter& operator=(const StoreChangeCounter&) = delete;
  std::atomic<int> count{0};
};

// The store's events of the period in one calendar (all when empty), as
// "YYYY-MM-DDTHH:MM title" in UTC, in the store's order.
inline std::vector<std::string> eventLines(EKEventStore& store, const char* from, const char* to,
                                           const std::string& calendarIdentifier = {}) {
  std::vector<std::string> lines;
  for (const auto& e : store.eventsMatchingPredicate(store.predicateForEventsWithStartDate(utc(from), utc(to), std::nullopt))) {
    if (!calendarIdentifier.empty() && (!e->calendar() || e->calendar()->calendarIdentifier() != calendarIdentifier)) continue;
    lines.push_back(NSDateISO8601String(*e->startDate(), true).substr(0, 16) + " " + e->title().value_or(""));
  }
  return lines;
}

// The peer's own expansion of one event, in the same form.
inline std::vector<std::string> peerInstances(const Json& answer) {
  std::vector<std::string> lines;
  for (const auto& i : answer.at("instances")) {
    NSDate start{std::chrono::seconds(i.at("start").get<std::int64_t>())};
    lines.push_back(NSDateISO8601String(start, true).substr(0, 16) + " " + i.value("summary", ""));
  }
  return lines;
}

inline std::int64_t unixTime(const char* iso) {
  return std::chrono::duration_cast<std::chrono::seconds>(utc(iso).time_since_epoch()).count();
}

}  // namespace zrkeel::testing
