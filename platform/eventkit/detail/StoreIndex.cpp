// The store's parsed index: what refresh reads again, and the watches that tell when.
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/eventkit/detail/EventStoreImpl.h"
#include "platform/eventkit/detail/VdirCalendar.h"

using namespace zrkeel_eventkit;

namespace {

// The cached parse of the file, read again when its signature changed.
const EKEventStore::Impl::CachedFile& refreshed(std::map<std::string, EKEventStore::Impl::CachedFile>& cache,
                                                const std::string& name, const std::string& path,
                                                const FileSignature& signature,
                                                std::atomic<std::size_t>& filesRead) {
  auto it = cache.find(name);
  if (it != cache.end() && it->second.signature == signature) return it->second;
  EKEventStore::Impl::CachedFile cached;
  cached.signature = signature;
  cached.parsed = readCalendarFile(path);
  ++filesRead;
  // A file that changed while it was read is read again next time.
  if (auto after = signatureOf(path); !after || !(*after == signature)) cached.signature = FileSignature{};
  return cache.insert_or_assign(name, std::move(cached)).first->second;
}

template <typename Map, typename Keep>
void eraseUnless(Map& map, const Keep& keep) {
  for (auto it = map.begin(); it != map.end();) it = keep(it->first) ? std::next(it) : map.erase(it);
}

}  // namespace

EKEventStore::Impl::FolderState EKEventStore::Impl::scanFolder() {
  return scanStore(listStoreEntries(directory), itemFolders);
}

EKEventStore::Impl::Snapshot EKEventStore::Impl::refresh() {
  std::vector<StoreEntry> entries = listStoreEntries(directory);
  auto has = [&](EKCalendarLayout layout) {
    return [&entries, layout](const std::string& name) {
      return std::any_of(entries.begin(), entries.end(),
                         [&](const StoreEntry& e) { return e.layout == layout && e.name == name; });
    };
  };
  eraseUnless(files, has(EKCalendarLayoutFile));
  eraseUnless(folders, has(EKCalendarLayoutVdir));

  Snapshot snapshot;
  for (const StoreEntry& entry : entries) {
    if (entry.layout == EKCalendarLayoutFile) {
      auto signature = signatureOf(entry.path);
      if (!signature) continue;
      const CachedFile& cached = refreshed(files, entry.name, entry.path, *signature, filesRead);
      if (cached.parsed) {
        snapshot.files.push_back(cached.parsed);
        snapshot.calendars.push_back(cached.parsed->calendar);
      }
      continue;
    }
    CachedFolder& folder = folders[entry.name];
    std::string title = vdirDisplayName(entry.path);
    bool writable = ::access(entry.path.c_str(), W_OK) == 0;
    if (!folder.calendar || folder.calendar->title() != title || folder.calendar->allowsContentModifications() != writable) {
      folder.calendar = std::make_shared<EKCalendar>(title, entry.path, EKCalendarLayoutVdir, writable);
      folder.items.clear();  // their events name the old calendar
      folder.current = false;
    }
    snapshot.calendars.push_back(folder.calendar);
    const ItemFolders::Items& items = itemFolders.items(entry.path);
    std::uint64_t generation = itemFolders.generation(entry.path);
    if (!folder.current || folder.generation != generation) {
      // Both maps are in name order: one walk finds what is new, changed and gone.
      std::vector<std::string> toRead;
      auto cached = folder.items.begin();
      for (const auto& [name, signature] : items) {
        while (cached != folder.items.end() && cached->first < name) cached = folder.items.erase(cached);
        bool here = cached != folder.items.end() && cached->first == name;
        if (!here || !signature || !(cached->second.signature == *signature)) toRead.push_back(name);
        if (here) ++cached;
      }
      folder.items.erase(cached, folder.items.end());
      bool complete = true;
      readItemFiles(entry.path, toRead, folder.calendar,
                    [&](const std::string& name, std::shared_ptr<CalendarFile> parsed,
                        const std::optional<FileSignature>& signature) {
                      ++filesRead;
                      CachedFile item;
                      item.parsed = std::move(parsed);
                      if (signature) {
                        item.signature = *signature;
                        itemFolders.learned(entry.path, name, *signature);
                      } else {
                        complete = false;  // unreadable for now: tried again next time
                      }
                      folder.items.insert_or_assign(name, std::move(item));
                    });
      folder.parsed.clear();
      for (const auto& [name, item] : folder.items) {
        if (item.parsed) folder.parsed.push_back(item.parsed);
      }
      folder.generation = generation;
      folder.current = complete;
    }
    snapshot.files.insert(snapshot.files.end(), folder.parsed.begin(), folder.parsed.end());
  }
  std::set<std::string> vdirs;
  for (const StoreEntry& entry : entries) {
    if (entry.layout == EKCalendarLayoutVdir) vdirs.insert(entry.path);
  }
  itemFolders.keepOnly(vdirs);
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
  std::map<std::string, std::shared_ptr<DirectoryWatch>> kept;
  for (const StoreEntry& entry : entries) {
    if (entry.layout != EKCalendarLayoutVdir) continue;
    if (auto it = folderWatches.find(entry.name); it != folderWatches.end()) {
      kept.insert(folderWatches.extract(it));
      continue;
    }
    // The folder's watch holds the store's index weakly, as the store's own watch does.
    kept.emplace(entry.name, watchDirectory(entry.path, [weak = self] {
                   if (auto impl = weak.lock()) impl->folderMayHaveChanged();
                 }));
  }
  for (auto& [name, gone] : folderWatches) cancelWatch(gone);
  folderWatches = std::move(kept);
}
