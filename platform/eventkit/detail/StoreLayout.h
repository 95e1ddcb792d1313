#pragma once

// What a store's folder holds: calendars of both layouts side by side. A visible .ics
// file directly in the folder is one calendar; a visible subfolder in the vdir layout
// is another. Private to the platform layer.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/eventkit/EKCalendar.h"
#include "platform/eventkit/detail/CalendarFile.h"
#include "platform/eventkit/detail/ItemFolders.h"

namespace zrkeel::platform::eventkit {

struct StoreEntry {
  std::string name;  // in the store's folder
  std::string path;
  EKCalendarLayout layout = EKCalendarLayoutFile;
};

// The calendars in the folder, by name.
std::vector<StoreEntry> listStoreEntries(const std::string& directory);

// What identifies the state of every calendar on disk: each calendar file's signature,
// and for each vdir calendar its displayname's and how often its items changed. Two
// equal states hold the same calendars.
struct StoreState {
  std::map<std::string, FileSignature> files;
  std::map<std::string, std::pair<std::optional<FileSignature>, std::uint64_t>> folders;
  friend bool operator==(const StoreState&, const StoreState&) = default;
};
StoreState scanStore(const std::vector<StoreEntry>& entries, ItemFolders& items);

}  // namespace zrkeel::platform::eventkit
