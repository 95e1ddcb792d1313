#pragma once

// Calendars kept in the vdir layout, the one sync tools and calendar programs share: a
// folder per calendar, each item (one event with its overrides, all of one UID) a .ics
// file of its own, and an optional `displayname` file holding the calendar's title.
// Private to the platform layer.

#include <map>
#include <optional>
#include <string>

#include "platform/eventkit/detail/CalendarFile.h"
#include "platform/eventkit/detail/CalendarSave.h"

namespace zrkeel::platform::eventkit {

// Whether a folder entry is a calendar file (or item): a visible name ending in .ics in
// any case. Hidden names are temporary files of writers, ours and the sync tools'.
bool isCalendarFileName(const std::string& name);

// The item files of a vdir folder by name, as they are on disk now.
std::map<std::string, FileSignature> listItemFiles(const std::string& folder);

// Whether a subfolder of the store is a vdir calendar: it holds items, a displayname or
// color file, or nothing at all (a calendar a sync tool has just made, still empty).
// Folders that hold only other things are not calendars.
bool isVdirCalendarFolder(const std::string& folder);

// The calendar's title: the first line of its displayname file, else the folder's name.
std::string vdirDisplayName(const std::string& folder);

// A file name for an item of that UID that stays inside its folder: the UID itself when
// it is made only of letters, digits and "@._+-" (and does not start with a dot), else
// its unsafe bytes written %XX; a long UID is shortened to a hash. Ends in .ics.
std::string itemFileName(const std::string& uid);

// Creates folder/fileName holding the contents, whole or not at all: written to a
// temporary file in the same folder (".fileName.XXXXXX", held locked until the item is
// in place), then linked to its name, which never replaces a file already there. An
// error text when it fails; nothing then changed.
std::optional<std::string> createItemFile(const std::string& folder, const std::string& fileName,
                                          const std::string& contents);

// Adds the event to the vdir calendar in that folder as a new item file named after its
// UID, holding a VCALENDAR with the event alone. No lock is needed: the item appears
// whole, and an item of the same name is never replaced. The item's file name, or an
// error text when it fails (nothing then changed).
struct ItemCreated {
  std::string fileName;
  std::optional<std::string> error;
};
ItemCreated addEventToVdirCalendar(const std::string& folder, const NewEvent& event);

// Removes the temporary item files that writers killed before they finished left in
// the folder (".UID.ics.XXXXXX" that nobody holds locked).
void removeStaleItemFiles(const std::string& folder);

}  // namespace zrkeel::platform::eventkit
