#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/calendar/CalendarTesting.h"
#include "tests/support/ToolRunner.h"
#include "zrkeel/ZREventKit.h"

// Helpers for the suites that check the store against real calendar programs: a store
// environment with a home of the peers' own, items written as sync tools write them,
// and the service's meetings as "YYYY-MM-DD HH:MM title" lines.
namespace zrkeel::testing {

inline std::string itemEvent(const std::string& uid, const std::string& start, const std::string& title,
                             const std::string& extra = "") {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART" + start +
         "\r\nDURATION:PT1H\r\nSUMMARY:" + title + "\r\n" + extra + "END:VEVENT\r\n";
}

// Writes an item of a vdir calendar: a temporary file renamed into place.
inline void writeItem(const std::string& folder, const std::string& name, const std::string& body) {
  std::filesystem::create_directories(folder);
  std::string temporary = folder + "/.tmp-" + name;
  std::ofstream(temporary, std::ios::binary) << calendarText("", body);
  std::filesystem::rename(temporary, folder + "/" + name);
}

// CalendarEnvironment in UTC, with HOME under it too, for the peers.
class PeerEnvironment : public CalendarEnvironment {
 public:
  PeerEnvironment() {
    setenv("TZ", "UTC", 1);
    tzset();
    std::filesystem::create_directories(file("home"));
    peer = {"HOME=" + file("home"), "TZ=UTC", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    std::filesystem::create_directories(config + "/zrkeel");
  }
  void setDefaultCalendar(const std::string& title) const {
    std::ofstream(config + "/zrkeel/calendar.conf") << "[Calendars]\nDefaultCalendar=" << title << "\n";
  }
  std::vector<std::string> peer;  // the environment settings every peer runs with
};

// The meetings of the period through a service of this process, as sorted lines.
inline std::vector<std::string> meetingLines(ZREventKit& kit, const char* from, const char* to) {
  std::vector<std::string> lines;
  kit.findMeetingEventsWithStartDate(utc(from), utc(to), [&](const std::vector<std::shared_ptr<ZRMeetingEvent>>& found) {
    for (const auto& m : found) {
      std::string start = m->startDate() ? NSDateISO8601String(*m->startDate(), true) : "?";
      lines.push_back(start.substr(0, 10) + " " + start.substr(11, 5) + " " + m->title().value_or(""));
    }
  });
  std::sort(lines.begin(), lines.end());
  return lines;
}

inline std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace zrkeel::testing
