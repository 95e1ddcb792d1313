#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "zrkeel/platform/eventkit/EKAuthorization.h"
#include "platform/eventkit/detail/AccessQueue.h"
#include "platform/eventkit/detail/FolderWatch.h"
#include "zrkeel/platform/foundation/NSDate.h"
#include "tests/support/ImageTesting.h"
#include "tests/support/WaitUntil.h"

// Helpers for the calendar suites: a temporary store and configuration, installed
// authorization backends, and bounded waiting.
namespace zrkeel::testing {

inline NSDate utc(const char* iso) {
  auto date = NSDateFromISO8601String(iso);
  EXPECT_TRUE(date.has_value()) << iso;
  return date.value_or(NSDate{});
}

// Every change the store's watches were told of reported now: a notification not
// posted when this returns is never posted for the changes made before it.
inline void drainFolderWatches() { zrkeel::platform::eventkit::flushFolderWatches(); }

// Returns once everything queued on the access thread before it has run.
inline void drainAccessThread() {
  std::promise<void> done;
  auto future = done.get_future();
  zrkeel::platform::eventkit::runOnAccessThread([&] { done.set_value(); });
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

class FakePolicy : public EKAuthorizationPolicy {
 public:
  explicit FakePolicy(EKAuthorizationStatus initial) : status(initial) {}
  EKAuthorizationStatus statusForEntityType(EKEntityType) override { return status.load(); }
  bool recordStatus(EKEntityType, EKAuthorizationStatus s, std::shared_ptr<NSError>*) override {
    ++records;
    status = s;
    return true;
  }
  std::atomic<EKAuthorizationStatus> status;
  std::atomic<int> records{0};
};

// Answers with a fixed answer; optionally waits for release() first.
class FakePrompt : public EKAccessPrompt {
 public:
  explicit FakePrompt(bool granted, std::shared_ptr<NSError> error = nullptr, bool holdUntilReleased = false)
      : granted_(granted), error_(std::move(error)), held_(holdUntilReleased) {}
  Answer askForAccessToEntityType(EKEntityType) override {
    asked_on = std::this_thread::get_id();
    ++asked;
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return !held_; });
    return {granted_, error_};
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_all();
  }
  std::atomic<int> asked{0};
  std::thread::id asked_on;

 private:
  bool granted_;
  std::shared_ptr<NSError> error_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_;
};

inline std::string calendarText(const std::string& name, const std::string& body) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tests//EN\r\n";
  if (!name.empty()) text += "X-WR-CALNAME:" + name + "\r\n";
  return text + body + "END:VCALENDAR\r\n";
}

// ZRKEEL_CALENDAR_DIR, XDG_CONFIG_HOME and XDG_DATA_HOME under one temporary folder,
// the folder alone as the store's source (never the EDS of the session the tests run
// in), and the default authorization backends back in place afterwards.
class CalendarEnvironment {
 public:
  CalendarEnvironment() : calendars(root_.file("calendars")), config(root_.file("config")) {
    setenv("ZRKEEL_CALENDAR_DIR", calendars.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", root_.file("data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", root_.file("system").c_str(), 1);
    setenv("ZRKEEL_CALENDAR_SOURCES", "folder", 1);
    std::filesystem::create_directories(calendars);
  }
  ~CalendarEnvironment() {
    EKAuthorizationPolicy::setCurrentPolicy(nullptr);
    EKAccessPrompt::setCurrentPrompt(nullptr);
  }
  // Writes a calendar file with the events (VEVENT text) at once.
  void writeCalendar(const std::string& file, const std::string& name, const std::string& body,
                     const std::string& folder = {}) const {
    std::string dir = folder.empty() ? calendars : folder;
    std::ofstream(dir + "/" + file, std::ios::binary) << calendarText(name, body);
  }
  std::string file(const std::string& name) const { return root_.file(name); }

 private:
  TemporaryDirectory root_;

 public:
  const std::string calendars;
  const std::string config;
};

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zrkeel::testing
