#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/eventkit/EKEventStore.h"
#include "platform/eventkit/detail/CalendarFile.h"
#include "platform/eventkit/detail/PlatformThreads.h"

struct EKEventStore::Impl {
  // The store's folder's *.ics files by name, as last seen on disk.
  using FolderState = std::map<std::string, zrkeel_eventkit::FileSignature>;
  struct CachedFile {
    zrkeel_eventkit::FileSignature signature;
    std::shared_ptr<const zrkeel_eventkit::CalendarFile> parsed;  // null: could not be parsed
  };

  std::string directory;

  std::mutex ownerMutex;
  EKEventStore* owner = nullptr;  // null once the store is being destroyed

  std::mutex mutex;  // guards what follows
  std::map<std::string, CachedFile> files;
  FolderState known;  // the state last reported
  std::vector<std::shared_ptr<EKEvent>> uncommitted;
  std::shared_ptr<zrkeel_eventkit::DirectoryWatch> watch;

  FolderState scanFolder() const;
  // The parsed calendars, in file-name order, parsing what changed (without holding
  // mutex, which it takes itself).
  std::vector<std::shared_ptr<const zrkeel_eventkit::CalendarFile>> refresh();
  // Called by the watch: posts the change notification when the folder differs from
  // what was last reported.
  void folderMayHaveChanged();
  void postChanged();
};
