#pragma once

// What a store's folder holds: calendars of both layouts side by side. A visible .ics
// file directly in the folder is one calendar; a visible subfolder in the vdir layout
// is another. Private to the platform layer.

#include <map>
#include <string>
#include <vector>

#include "platform/eventkit/EKCalendar.h"
#include "platform/eventkit/detail/CalendarFile.h"

namespace zrkeel_eventkit {

struct StoreEntry {
  std::string name;  // in the store's folder
  std::string path;
  EKCalendarLayout layout = EKCalendarLayoutFile;
};

// The calendars in the folder, by name.
std::vector<StoreEntry> listStoreEntries(const std::string& directory);

// What identifies the state of every calendar on disk, by path under the folder: each
// calendar file, and for each vdir calendar the folder itself ("name/"), its displayname
// and each item ("name/item.ics"). Two equal states hold the same calendars.
using StoreState = std::map<std::string, FileSignature>;
StoreState scanStore(const std::vector<StoreEntry>& entries);

}  // namespace zrkeel_eventkit
