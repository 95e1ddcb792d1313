#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/Export.h"

// One calendar of a store: one iCalendar file of its folder. Immutable.
class ZR_EXPORT EKCalendar : public NSObject {
 public:
  EKCalendar(std::string title, std::string path) : title_(std::move(title)), path_(std::move(path)) {}
  EKCalendar() = delete;

  // Its X-WR-CALNAME, else its file name without .ics.
  const std::string& title() const noexcept { return title_; }
  // The file's absolute path, which identifies the calendar.
  const std::string& calendarIdentifier() const noexcept { return path_; }

 private:
  std::string title_;
  std::string path_;
};
