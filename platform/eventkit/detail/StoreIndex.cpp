// The store's parsed index: what refresh reads again, and the watches that tell when.
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/eventkit/detail/CalendarSave.h"
#include "platform/eventkit/detail/EventStoreImpl.h"
#include "platform/eventkit/detail/VdirCalendar.h"

using namespace zrkeel::platform::eventkit;

namespace {

template <typename Map, typename Keep>
void eraseUnless(Map& map, const Keep& keep) {
  for (auto it = map.begin(); it != map.end();) it = keep(it->first) ? std::next(it) : map.erase(it);
}

using Impl = EKEventStore::Impl;

// What a refresh has to read, found under the lock and read without it.
struct StaleFile {
  std::string name, path;
  FileSignature signature;
  Impl::CachedFile read;
};
struct StaleFolder {
  std::string name, path;
  std::shared_ptr<EKCalendar> calendar;  // the one the items are read for
  std::uint64_t generation = 0;
  std::vector<std::string> names;
  std::vector<std::pair<std::string, Impl::CachedFile>> read;
  bool complete = true;
};
struct Stale {
  std::vector<StaleFile> files;
  std::vector<StaleFolder> folders;
};

// How each entry looks on disk now, seen without the lock: the signature of a calendar
// file (absent when it cannot be had) and whether its folder takes the file an add
// writes, the calendar a vdir folder makes. Writability is what an add would meet: a
// read-only mount refuses the root user too.
struct EntryLook {
  std::optional<FileSignature> signature;
  bool folderWritable = false;
  std::shared_ptr<EKCalendar> vdirCalendar;
};

std::vector<EntryLook> lookAtEntries(const std::vector<StoreEntry>& entries) {
  std::vector<EntryLook> looks;
  for (const StoreEntry& entry : entries) {
    if (entry.layout == EKCalendarLayoutFile) {
      looks.push_back({signatureOf(entry.path), calendarFileTakesNewEvents(entry.path), nullptr});
    } else {
      std::string title = vdirDisplayName(entry.path);
      bool writable = ::access(entry.path.c_str(), W_OK) == 0;
      looks.push_back(
          {std::nullopt, writable, std::make_shared<EKCalendar>(title, entry.path, EKCalendarLayoutVdir, writable)});
    }
  }
  return looks;
}

// Drops the cached files and folders that are no longer among the entries.
void dropGoneEntries(Impl& impl, const std::vector<StoreEntry>& entries) ZR_REQUIRES(impl.mutex) {
  auto has = [&](EKCalendarLayout layout) {
    return [&entries, layout](const std::string& name) {
      return std::any_of(entries.begin(), entries.end(),
                         [&](const StoreEntry& e) { return e.layout == layout && e.name == name; });
    };
  };
  eraseUnless(impl.files, has(EKCalendarLayoutFile));
  eraseUnless(impl.folders, has(EKCalendarLayoutVdir));
}

// The items of a vdir folder that are new or changed since they were cached; drops the
// cached items that are gone. Both maps are in name order: one walk finds all three.
std::vector<std::string> staleItemNames(Impl::CachedFolder& folder, const ItemFolders::Items& items) {
  std::vector<std::string> names;
  auto cached = folder.items.begin();
  for (const auto& [name, signature] : items) {
    while (cached != folder.items.end() && cached->first < name) cached = folder.items.erase(cached);
    bool here = cached != folder.items.end() && cached->first == name;
    if (!here || !signature || !(cached->second.signature == *signature)) names.push_back(name);
    if (here) ++cached;
  }
  folder.items.erase(cached, folder.items.end());
  return names;
}

// What has to be read again; drops what is gone.
Stale noteWhatChanged(Impl& impl, const std::vector<StoreEntry>& entries, const std::vector<EntryLook>& looks)
    ZR_REQUIRES(impl.mutex) {
  Stale stale;
  dropGoneEntries(impl, entries);
  std::set<std::string> vdirs;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const StoreEntry& entry = entries[e];
    if (entry.layout == EKCalendarLayoutFile) {
      const auto& signature = looks[e].signature;
      if (!signature) continue;
      auto it = impl.files.find(entry.name);
      if (it == impl.files.end() || !(it->second.signature == *signature) ||
          it->second.folderWritable != looks[e].folderWritable) {
        stale.files.push_back({entry.name, entry.path, *signature, {}});
        stale.files.back().read.folderWritable = looks[e].folderWritable;
      }
      continue;
    }
    vdirs.insert(entry.path);
    Impl::CachedFolder& folder = impl.folders[entry.name];
    const auto& wanted = looks[e].vdirCalendar;
    if (!folder.calendar || folder.calendar->title() != wanted->title() ||
        folder.calendar->allowsContentModifications() != wanted->allowsContentModifications()) {
      folder.calendar = wanted;
      folder.items.clear();  // their events name the old calendar
      folder.current = false;
    }
    const ItemFolders::Items& items = impl.itemFolders.items(entry.path);
    std::uint64_t generation = impl.itemFolders.generation(entry.path);
    if (folder.current && folder.generation == generation) continue;
    stale.folders.push_back(
        {entry.name, entry.path, folder.calendar, generation, staleItemNames(folder, items), {}, true});
  }
  impl.itemFolders.keepOnly(vdirs);
  return stale;
}

void readStaleFile(StaleFile& stale) {
  stale.read.signature = stale.signature;
  stale.read.parsed = readCalendarFile(stale.path, stale.read.folderWritable);
  // A file that changed while it was read is read again next time.
  if (auto after = signatureOf(stale.path); !after || !(*after == stale.signature)) {
    stale.read.signature = FileSignature{};
  }
}

void readStaleFolder(StaleFolder& stale, std::atomic<std::size_t>& filesRead) {
  readItemFiles(stale.path, stale.names, stale.calendar,
                [&](const std::string& name, std::shared_ptr<CalendarFile> parsed,
                    const std::optional<FileSignature>& signature) {
                  ++filesRead;
                  Impl::CachedFile item;
                  item.parsed = std::move(parsed);
                  if (signature) {
                    item.signature = *signature;
                  } else {
                    stale.complete = false;  // unreadable for now: tried again next time
                  }
                  stale.read.emplace_back(name, std::move(item));
                });
}

// Puts what was read in place, unless its folder was remade meanwhile.
void keepWhatWasRead(Impl& impl, Stale& stale) ZR_REQUIRES(impl.mutex) {
  for (StaleFile& file : stale.files) impl.files.insert_or_assign(file.name, std::move(file.read));
  for (StaleFolder& read : stale.folders) {
    auto it = impl.folders.find(read.name);
    if (it == impl.folders.end() || it->second.calendar != read.calendar) continue;
    Impl::CachedFolder& folder = it->second;
    for (auto& [name, item] : read.read) {
      if (item.signature != FileSignature{}) impl.itemFolders.recordItemSignature(read.path, name, item.signature);
      folder.items.insert_or_assign(name, std::move(item));
    }
    folder.parsed.clear();
    folder.skipped.clear();
    for (const auto& [name, item] : folder.items) {
      if (item.parsed) {
        folder.parsed.push_back(item.parsed);
      } else if (item.signature != FileSignature{}) {
        const std::string path = read.path + "/" + name;
        folder.skipped.push_back({path, whyFileWasLeftOut(path, item.signature, kLargestItemFile)});
      }
    }
    folder.generation = read.generation;
    folder.current = read.complete;
  }
}

// The parsed files and calendars of the entries, in their order.
Impl::Snapshot snapshotOf(const Impl& impl, const std::vector<StoreEntry>& entries) ZR_REQUIRES(impl.mutex) {
  Impl::Snapshot snapshot;
  for (const StoreEntry& entry : entries) {
    if (entry.layout == EKCalendarLayoutFile) {
      auto it = impl.files.find(entry.name);
      if (it != impl.files.end() && it->second.parsed) {
        snapshot.files.push_back(it->second.parsed);
        snapshot.calendars.push_back(it->second.parsed->calendar);
      } else if (it != impl.files.end()) {
        snapshot.skipped.push_back(
            {entry.path, whyFileWasLeftOut(entry.path, it->second.signature, kLargestCalendarFile)});
      }
      continue;
    }
    auto it = impl.folders.find(entry.name);
    if (it == impl.folders.end()) continue;
    snapshot.calendars.push_back(it->second.calendar);
    snapshot.files.insert(snapshot.files.end(), it->second.parsed.begin(), it->second.parsed.end());
    snapshot.skipped.insert(snapshot.skipped.end(), it->second.skipped.begin(), it->second.skipped.end());
  }
  return snapshot;
}

// What the last read of each folder by any store of the process left out.
struct SkippedFiles {
  zrkeel::platform::Mutex mutex;
  std::map<std::string, std::vector<EKSkippedCalendarFile>> byDirectory ZR_GUARDED_BY(mutex);
};
SkippedFiles& skippedFiles() {
  static auto* skipped = new SkippedFiles();  // used until exit
  return *skipped;
}

void recordSkippedFiles(const std::string& directory, const std::vector<EKSkippedCalendarFile>& skipped) {
  SkippedFiles& files = skippedFiles();
  zrkeel::platform::MutexLock lock(files.mutex);
  auto& recorded = files.byDirectory;
  if (skipped.empty()) {
    recorded.erase(directory);
  } else {
    recorded[directory] = skipped;
  }
}

}  // namespace

std::vector<EKSkippedCalendarFile> EKEventStore::Impl::skippedFilesInDirectory(const std::string& directory) {
  SkippedFiles& files = skippedFiles();
  zrkeel::platform::MutexLock lock(files.mutex);
  auto it = files.byDirectory.find(directory);
  return it == files.byDirectory.end() ? std::vector<EKSkippedCalendarFile>{} : it->second;
}

EKEventStore::Impl::FolderState EKEventStore::Impl::scanFolder() {
  return scanStore(listStoreEntries(directory), itemFolders);
}

EKEventStore::Impl::Snapshot EKEventStore::Impl::refresh() {
  std::vector<StoreEntry> entries = listStoreEntries(directory);
  std::vector<EntryLook> looks = lookAtEntries(entries);
  Stale stale;
  {
    zrkeel::platform::MutexLock lock(mutex);
    stale = noteWhatChanged(*this, entries, looks);
  }
  // Without the lock: reading and parsing, which for a large file or folder takes long.
  for (StaleFile& file : stale.files) {
    readStaleFile(file);
    ++filesRead;
  }
  for (StaleFolder& folder : stale.folders) readStaleFolder(folder, filesRead);

  Snapshot snapshot;
  {
    zrkeel::platform::MutexLock lock(mutex);
    keepWhatWasRead(*this, stale);
    snapshot = snapshotOf(*this, entries);
  }
  recordSkippedFiles(directory, snapshot.skipped);
  return snapshot;
}

void EKEventStore::Impl::folderMayHaveChanged() {
  std::vector<StoreEntry> entries = listStoreEntries(directory);
  {
    zrkeel::platform::MutexLock lock(mutex);
    FolderState now = scanStore(entries, itemFolders);
    const bool same = holdsWhatWasReported(now);
    known = std::move(now);
    ++knownVersion;
    if (same) return;
  }
  postChanged();
}

bool EKEventStore::Impl::holdsWhatWasReported(const FolderState& now) {
  if (now == known) return true;
  if (now.folders.size() != known.folders.size() || now.files.size() != known.files.size()) return false;
  for (const auto& [name, signature] : now.files) {
    auto before = known.files.find(name);
    if (before == known.files.end()) return false;
    if (before->second == signature) continue;
    // Only a file of the same size can hold the same bytes; only then is it read.
    auto held = files.find(name);
    if (before->second.size != signature.size || held == files.end() || !held->second.parsed) return false;
    if (digestOfFile(directory + "/" + name, signature.size) != held->second.parsed->digest) return false;
  }
  for (const auto& [name, state] : now.folders) {
    auto before = known.folders.find(name);
    if (before == known.folders.end() || before->second.second != state.second) return false;
    if (before->second.first == state.first) continue;
    // A title file touched or rewritten: the same title is no change.
    auto held = folders.find(name);
    if (held == folders.end() || !held->second.calendar ||
        vdirDisplayName(directory + "/" + name) != held->second.calendar->title()) {
      return false;
    }
  }
  return true;
}

std::optional<ContentDigest> EKEventStore::Impl::heldItemDigest(const std::string& folder,
                                                                const std::string& name) const {
  if (folder.size() <= directory.size() + 1) return std::nullopt;
  auto cached = folders.find(folder.substr(directory.size() + 1));
  if (cached == folders.end()) return std::nullopt;
  auto item = cached->second.items.find(name);
  if (item == cached->second.items.end() || !item->second.parsed) return std::nullopt;
  return item->second.parsed->digest;
}

void EKEventStore::Impl::forgetWhatWasRead() {
  zrkeel::platform::MutexLock lock(mutex);
  files.clear();
  folders.clear();
  itemFolders.keepOnly({});
  sweptItemFolders.clear();
  uncommitted.clear();
}
