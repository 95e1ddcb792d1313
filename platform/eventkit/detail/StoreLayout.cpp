/*
 * Finds the calendars in a store's folder and condenses them into a value that can be compared
 * with an earlier one. listStoreEntries sorts what it finds into single files and vdir folders;
 * scanStore then takes that list, reads signatures for the former and asks the caller's
 * ItemFolders about the latter. A store folder that cannot be opened looks like an empty one.
 */
#include "platform/eventkit/detail/StoreLayout.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "platform/eventkit/detail/VdirCalendar.h"
#include "platform/detail/OpenDirectory.h"

namespace zrkeel::platform::eventkit {

std::vector<StoreEntry> listStoreEntries(const std::string& directory) {
  std::vector<StoreEntry> entries;
  zrkeel::platform::OpenDirectory dir = zrkeel::platform::openDirectory(directory);
  if (!dir) return entries;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    std::string path = directory + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;  // follows links, as readers do
    if (S_ISREG(st.st_mode) && isCalendarFileName(name)) {
      entries.push_back({name, path, EKCalendarLayoutFile});
    } else if (S_ISDIR(st.st_mode) && isVdirCalendarFolder(path)) {
      entries.push_back({name, path, EKCalendarLayoutVdir});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const StoreEntry& a, const StoreEntry& b) { return a.name < b.name; });
  return entries;
}

StoreState scanStore(const std::vector<StoreEntry>& entries, ItemFolders& items) {
  StoreState state;
  std::set<std::string> folders;
  for (const StoreEntry& entry : entries) {
    if (entry.layout == EKCalendarLayoutFile) {
      // A file whose signature cannot be had is left out, so the state equals one without that
      // calendar.
      if (auto signature = signatureOf(entry.path)) state.files.emplace(entry.name, *signature);
      continue;
    }
    folders.insert(entry.path);
    // The result is dropped: the call is made so that generation() below is read after it.
    items.items(entry.path);
    state.folders.emplace(entry.name, std::make_pair(signatureOf(entry.path + "/displayname"), items.generation(entry.path)));
  }
  items.keepOnly(folders);
  return state;
}

}  // namespace zrkeel::platform::eventkit
