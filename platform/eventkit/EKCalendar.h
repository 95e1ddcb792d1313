#pragma once

#include <string>

#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"

// How a calendar is kept in the store's folder.
enum EKCalendarLayout : int {
  EKCalendarLayoutFile = 0,  // one iCalendar file holding every event
  EKCalendarLayoutVdir = 1,  // a folder holding one iCalendar file per item
};

// One calendar of a store: one iCalendar file of its folder, or one subfolder in the
// vdir layout. Immutable.
class ZR_EXPORT EKCalendar : public NSObject {
 public:
  EKCalendar(std::string title, std::string path, EKCalendarLayout layout = EKCalendarLayoutFile,
             bool allowsContentModifications = true)
      : title_(std::move(title)), path_(std::move(path)), layout_(layout), writable_(allowsContentModifications) {}
  EKCalendar() = delete;

  // A file's X-WR-CALNAME, else its file name without .ics; a folder's displayname,
  // else its name.
  const std::string& title() const noexcept { return title_; }
  // The file's or the folder's absolute path, which identifies the calendar.
  const std::string& calendarIdentifier() const noexcept { return path_; }
  EKCalendarLayout layout() const noexcept { return layout_; }
  // Whether new events can be saved into it: false for files the store will not rewrite
  // (read only in part, several calendars in one file) and folders it cannot write.
  bool allowsContentModifications() const noexcept { return writable_; }

 private:
  std::string title_;
  std::string path_;
  EKCalendarLayout layout_;
  bool writable_;
};
