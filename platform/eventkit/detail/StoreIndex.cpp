// The store's parsed index: what refresh reads again, and the watches that tell when.
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/eventkit/detail/EventStoreImpl.h"
#include "platform/eventkit/detail/VdirCalendar.h"

using namespace zrkeel::platform::eventkit;

namespace {

template <typename Map, typename Keep>
void eraseUnless(Map& map, const Keep& keep) {
  for (auto it = map.begin(); it != map.end();) it = keep(it->first) ? std::next(it) : map.erase(it);
}

// What a refresh has to read, found under the lock and read without it.
struct StaleFile {
  std::string name, path;
  FileSignature signature;
  EKEventStore::Impl::CachedFile read;
};
struct StaleFolder {
  std::string name, path;
  std::shared_ptr<EKCalendar> calendar;  // the one the items are read for
  std::uint64_t generation = 0;
  std::vector<std::string> names;
  std::vector<std::pair<std::string, EKEventStore::Impl::CachedFile>> read;
  bool complete = true;
};

}  // namespace

EKEventStore::Impl::FolderState EKEventStore::Impl::scanFolder() {
  return scanStore(listStoreEntries(directory), itemFolders);
}

EKEventStore::Impl::Snapshot EKEventStore::Impl::refresh() {
  std::vector<StoreEntry> entries = listStoreEntries(directory);
  std::vector<std::optional<FileSignature>> signatures;  // of the calendar files
  std::vector<std::shared_ptr<EKCalendar>> vdirCalendars;
  for (const StoreEntry& entry : entries) {
    if (entry.layout == EKCalendarLayoutFile) {
      signatures.push_back(signatureOf(entry.path));
      vdirCalendars.push_back(nullptr);
    } else {
      signatures.push_back(std::nullopt);
      std::string title = vdirDisplayName(entry.path);
      bool writable = ::access(entry.path.c_str(), W_OK) == 0;
      vdirCalendars.push_back(std::make_shared<EKCalendar>(title, entry.path, EKCalendarLayoutVdir, writable));
    }
  }

  // Under the lock: what is gone is dropped, what changed is noted.
  std::vector<StaleFile> staleFiles;
  std::vector<StaleFolder> staleFolders;
  {
    std::lock_guard lock(mutex);
    auto has = [&](EKCalendarLayout layout) {
      return [&entries, layout](const std::string& name) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const StoreEntry& e) { return e.layout == layout && e.name == name; });
      };
    };
    eraseUnless(files, has(EKCalendarLayoutFile));
    eraseUnless(folders, has(EKCalendarLayoutVdir));
    std::set<std::string> vdirs;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      const StoreEntry& entry = entries[e];
      if (entry.layout == EKCalendarLayoutFile) {
        if (!signatures[e]) continue;
        auto it = files.find(entry.name);
        if (it == files.end() || !(it->second.signature == *signatures[e])) {
          staleFiles.push_back({entry.name, entry.path, *signatures[e], {}});
        }
        continue;
      }
      vdirs.insert(entry.path);
      CachedFolder& folder = folders[entry.name];
      const auto& wanted = vdirCalendars[e];
      if (!folder.calendar || folder.calendar->title() != wanted->title() ||
          folder.calendar->allowsContentModifications() != wanted->allowsContentModifications()) {
        folder.calendar = wanted;
        folder.items.clear();  // their events name the old calendar
        folder.current = false;
      }
      const ItemFolders::Items& items = itemFolders.items(entry.path);
      std::uint64_t generation = itemFolders.generation(entry.path);
      if (folder.current && folder.generation == generation) continue;
      // Both maps are in name order: one walk finds what is new, changed and gone.
      StaleFolder stale{entry.name, entry.path, folder.calendar, generation, {}, {}, true};
      auto cached = folder.items.begin();
      for (const auto& [name, signature] : items) {
        while (cached != folder.items.end() && cached->first < name) cached = folder.items.erase(cached);
        bool here = cached != folder.items.end() && cached->first == name;
        if (!here || !signature || !(cached->second.signature == *signature)) stale.names.push_back(name);
        if (here) ++cached;
      }
      folder.items.erase(cached, folder.items.end());
      staleFolders.push_back(std::move(stale));
    }
    itemFolders.keepOnly(vdirs);
  }

  // Without the lock: reading and parsing, which for a large file or folder takes long.
  for (StaleFile& stale : staleFiles) {
    stale.read.signature = stale.signature;
    stale.read.parsed = readCalendarFile(stale.path);
    ++filesRead;
    // A file that changed while it was read is read again next time.
    if (auto after = signatureOf(stale.path); !after || !(*after == stale.signature)) {
      stale.read.signature = FileSignature{};
    }
  }
  for (StaleFolder& stale : staleFolders) {
    readItemFiles(stale.path, stale.names, stale.calendar,
                  [&](const std::string& name, std::shared_ptr<CalendarFile> parsed,
                      const std::optional<FileSignature>& signature) {
                    ++filesRead;
                    CachedFile item;
                    item.parsed = std::move(parsed);
                    if (signature) {
                      item.signature = *signature;
                    } else {
                      stale.complete = false;  // unreadable for now: tried again next time
                    }
                    stale.read.emplace_back(name, std::move(item));
                  });
  }

  // Under the lock again: what was read goes in, and the snapshot comes out.
  std::lock_guard lock(mutex);
  for (StaleFile& stale : staleFiles) files.insert_or_assign(stale.name, std::move(stale.read));
  for (StaleFolder& stale : staleFolders) {
    auto it = folders.find(stale.name);
    if (it == folders.end() || it->second.calendar != stale.calendar) continue;  // remade meanwhile
    CachedFolder& folder = it->second;
    for (auto& [name, item] : stale.read) {
      if (item.signature != FileSignature{}) itemFolders.recordItemSignature(stale.path, name, item.signature);
      folder.items.insert_or_assign(name, std::move(item));
    }
    folder.parsed.clear();
    for (const auto& [name, item] : folder.items) {
      if (item.parsed) folder.parsed.push_back(item.parsed);
    }
    folder.generation = stale.generation;
    folder.current = stale.complete;
  }
  Snapshot snapshot;
  for (const StoreEntry& entry : entries) {
    if (entry.layout == EKCalendarLayoutFile) {
      auto it = files.find(entry.name);
      if (it != files.end() && it->second.parsed) {
        snapshot.files.push_back(it->second.parsed);
        snapshot.calendars.push_back(it->second.parsed->calendar);
      }
      continue;
    }
    auto it = folders.find(entry.name);
    if (it == folders.end()) continue;
    snapshot.calendars.push_back(it->second.calendar);
    snapshot.files.insert(snapshot.files.end(), it->second.parsed.begin(), it->second.parsed.end());
  }
  return snapshot;
}

void EKEventStore::Impl::folderMayHaveChanged() {
  std::vector<StoreEntry> entries = listStoreEntries(directory);
  watchFolders(entries);
  {
    std::lock_guard lock(mutex);
    FolderState now = scanStore(entries, itemFolders);
    if (now == known) return;
    known = std::move(now);
  }
  postChanged();
}

void EKEventStore::Impl::watchFolders(const std::vector<StoreEntry>& entries) {
  std::map<std::string, std::shared_ptr<FolderWatch>> kept;
  for (const StoreEntry& entry : entries) {
    if (entry.layout != EKCalendarLayoutVdir) continue;
    if (auto it = folderWatches.find(entry.name); it != folderWatches.end()) {
      kept.insert(folderWatches.extract(it));
      continue;
    }
    // The folder's watch holds the store's index weakly, as the store's own watch does.
    kept.emplace(entry.name, watchFolder(entry.path, [weak = self] {
                   if (auto impl = weak.lock()) impl->folderMayHaveChanged();
                 }));
  }
  for (auto& [name, gone] : folderWatches) cancelWatch(gone);
  folderWatches = std::move(kept);
}
