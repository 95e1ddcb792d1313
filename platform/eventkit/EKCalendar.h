#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/eventkit/EKSource.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"

// Where a calendar is kept: in the store's folder (as a file or a vdir folder), or by
// the desktop's own calendar store.
enum EKCalendarLayout : int {
  EKCalendarLayoutFile = 0,  // one iCalendar file holding every event
  EKCalendarLayoutVdir = 1,  // a folder holding one iCalendar file per item
  EKCalendarLayoutEds = 2,   // an event source of Evolution Data Server
};

// One calendar of a store: one iCalendar file of its folder, one subfolder in the vdir
// layout, or one calendar of Evolution Data Server. Immutable.
class ZR_EXPORT EKCalendar : public NSObject {
 public:
  EKCalendar(std::string title, std::string path, EKCalendarLayout layout = EKCalendarLayoutFile,
             bool allowsContentModifications = true)
      : title_(std::move(title)), path_(std::move(path)), layout_(layout), writable_(allowsContentModifications) {}
  EKCalendar() = delete;

  // A file's X-WR-CALNAME, else its file name without .ics; a folder's displayname,
  // else its name; an EDS calendar's display name.
  const std::string& title() const noexcept { return title_; }
  // What identifies the calendar: the file's or the folder's absolute path, or the EDS
  // source's UID (which never starts with a slash).
  const std::string& calendarIdentifier() const noexcept { return path_; }
  EKCalendarLayout layout() const noexcept { return layout_; }
  // Whether new events can be saved into it: false for files the store will not rewrite
  // (read only in part, several calendars in one file), folders it cannot write and
  // EDS calendars that are read-only (birthdays, subscribed web calendars).
  bool allowsContentModifications() const noexcept { return writable_; }
  // What keeps it, asked of the sync tool's own records at each call: for a vdir folder
  // that a vdirsyncer pair keeps in step with a server, a CalDAV source titled
  // "vdirsyncer pair NAME" (a local one of that title when the pair's other side is
  // another folder); for the folder's other calendars, a local source "On this
  // computer"; absent for EDS calendars, whose accounts EDS keeps itself.
  std::shared_ptr<EKSource> source() const;

 private:
  std::string title_;
  std::string path_;
  EKCalendarLayout layout_;
  bool writable_;
};
