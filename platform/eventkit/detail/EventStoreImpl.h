#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "platform/detail/ThreadSafety.h"
#include "platform/eventkit/detail/AccessQueue.h"
#include "platform/eventkit/detail/CalendarFile.h"
#include "platform/eventkit/detail/EdsStore.h"
#include "platform/eventkit/detail/ItemFolders.h"
#include "platform/eventkit/detail/FolderWatch.h"
#include "platform/eventkit/detail/StoreLayout.h"

struct EKEventStore::Impl {
  // Every calendar file and vdir item under the store's folder, as last seen on disk.
  using FolderState = zrkeel::platform::eventkit::StoreState;
  struct CachedFile {
    zrkeel::platform::eventkit::FileSignature signature;
    std::shared_ptr<const zrkeel::platform::eventkit::CalendarFile> parsed;  // null: could not be parsed
    bool folderWritable = true;  // as it was when the file was read: its calendar says so
  };
  // A vdir calendar: its calendar object (remade when its title or writability changes,
  // and its items read again then) and its parsed items by file name.
  struct CachedFolder {
    std::shared_ptr<EKCalendar> calendar;
    std::map<std::string, CachedFile> items;
    // The parsed items in name order, as of that generation of the folder's items; a
    // search of an unchanged folder takes them as they are.
    std::vector<std::shared_ptr<const zrkeel::platform::eventkit::CalendarFile>> parsed;
    std::vector<EKSkippedCalendarFile> skipped;  // the items left out, in name order
    std::uint64_t generation = 0;
    bool current = false;
  };
  // What a refresh found: the parsed files and items in search order, and the calendars
  // in folder order.
  struct Snapshot {
    std::vector<std::shared_ptr<const zrkeel::platform::eventkit::CalendarFile>> files;
    std::vector<std::shared_ptr<EKCalendar>> calendars;
    std::vector<EKSkippedCalendarFile> skipped;
  };

  std::string directory;
  bool readsFolder = true;  // the folder is one of the store's sources
  std::weak_ptr<Impl> self;
  // The desktop's calendar store, when it is one of the store's sources.
  std::shared_ptr<zrkeel::platform::eventkit::EdsStore> eds;

  zrkeel::platform::Mutex ownerMutex;
  EKEventStore* owner ZR_GUARDED_BY(ownerMutex) = nullptr;  // null once the store is being destroyed

  // The queue that answers this store's access requests, held from the first one on.
  zrkeel::platform::Mutex accessMutex;
  std::shared_ptr<zrkeel::platform::eventkit::AccessQueue> accessQueue ZR_GUARDED_BY(accessMutex);

  zrkeel::platform::Mutex mutex;
  std::map<std::string, CachedFile> files ZR_GUARDED_BY(mutex);      // calendar files by name
  std::map<std::string, CachedFolder> folders ZR_GUARDED_BY(mutex);  // vdir calendars by folder name
  FolderState known ZR_GUARDED_BY(mutex);                             // the state last reported
  std::uint64_t knownVersion ZR_GUARDED_BY(mutex) = 0;                // how often known was replaced
  // The vdir folders' items; their watches also tell when the store may have changed.
  zrkeel::platform::eventkit::ItemFolders itemFolders ZR_GUARDED_BY(mutex);
  std::vector<std::shared_ptr<EKEvent>> uncommitted ZR_GUARDED_BY(mutex);
  // vdir folders cleared of dead writers' temporaries
  std::set<std::string> sweptItemFolders ZR_GUARDED_BY(mutex);
  // The store's folder itself (null when no watching thread could be had: the store
  // then reports only its own saves).
  std::shared_ptr<zrkeel::platform::eventkit::FolderWatch> watch ZR_GUARDED_BY(mutex);

  // How many files and items have been parsed: a change to one item reads that one.
  std::atomic<std::size_t> filesRead{0};

  // The state now.
  FolderState scanFolder() ZR_REQUIRES(mutex);
  // The parsed calendars, parsing what changed without holding mutex (which it takes
  // itself), so that parsing a large file holds up neither saves nor other searches.
  Snapshot refresh() ZR_EXCLUDES(mutex);
  // Every source's calendars and events: the folder's (refreshed), then EDS's (waiting
  // for its first reading, within its bound), with EDS's own default calendar.
  struct Sources {
    Snapshot all;
    std::shared_ptr<EKCalendar> edsDefault;
  };
  Sources readSources();
  // What the last refresh of the folder by any store of the process left out.
  static std::vector<EKSkippedCalendarFile> skippedFilesInDirectory(const std::string& directory);
  // Called by the watches: posts the change notification when a calendar differs from
  // what was last reported. A file that is only touched or rewritten with the bytes the
  // store holds of it differs in nothing.
  void folderMayHaveChanged();
  // Whether the state now holds what the one last reported held: equal, or differing
  // only in files and titles whose contents are what the index holds.
  bool holdsWhatWasReported(const FolderState& now) ZR_REQUIRES(mutex);
  // The digest of the bytes the index parsed of an item, if it holds it.
  std::optional<zrkeel::platform::eventkit::ContentDigest> heldItemDigest(const std::string& folder,
                                                                           const std::string& name) const
      ZR_REQUIRES(mutex);
  // Posts the store's change notification (nothing when there is no memory for it).
  void postChanged() noexcept;
  // For tests and fuzz targets: drops every file and item read, so that the next search
  // reads the folder as a new store would, without making one (and its watch) each time.
  void forgetWhatWasRead() ZR_EXCLUDES(mutex);
};
