#pragma once

// Folder watching for the calendar store: one inotify instance for the process, read
// on the watching thread (platform/eventkit/detail/WatchThread.h), so a folder has one
// kernel watch however many stores read it, and applications need not run a loop. Each
// store's watch of a folder (a FolderWatch) learns its changes two ways:
//
// - onChange runs on the watching thread once the folder's visible entries have been
//   quiet for kQuietMilliseconds after a change (hidden names, the temporary files of
//   writers, are not looked at);
// - takeChanges answers the visible names reported changed since its last call, having
//   read what the kernel queued first, so a change made before the call is in it.
//
// A folder that is removed, moved away or replaced is watched again under its path on
// the next takeChanges; the store's own folder (FolderWatchKind::storeFolder) is also
// followed through its parent, so its onChange runs when it is made, removed or
// replaced. Private to the platform layer.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/eventkit/detail/WatchThread.h"

namespace zrkeel::platform::eventkit {

inline constexpr unsigned kQuietMilliseconds = 150;

class FolderWatch;

enum class FolderWatchKind {
  items,        // a vdir calendar: its changed names are taken with takeChanges
  storeFolder,  // the store's folder: followed through its parent; only onChange
};

// Watches the folder; onChange may be empty. The watch is set up when this returns,
// also for a folder the kernel will not watch (none there yet, or past the per-user
// limits): takeChanges then always asks for a full listing. Throws std::system_error
// when the watching thread cannot be started.
std::shared_ptr<FolderWatch> watchFolder(const std::string& directory, std::function<void()> onChange,
                                         FolderWatchKind kind = FolderWatchKind::items);

struct FolderChanges {
  std::set<std::string> names;  // visible entries reported changed
  // Reports were lost, the folder went or was replaced, or it is not watched (then on
  // every call): anything may have changed, every entry is to be looked at.
  bool relist = false;
};
// The changes since the last call (the first call answers those since the watch was
// made). A watch made before a fork, taken in the child, always asks for a listing.
FolderChanges takeChanges(FolderWatch& watch);

// Stops the watch: onChange is not called again once this has returned (a call under way
// on the watching thread may still be finishing). Never waits.
void cancelWatch(const std::shared_ptr<FolderWatch>& watch) noexcept;

// For tests: reads every report the kernel holds for the process's watches and ends
// every quiet period at once, on the watching thread, and returns once the onChange
// calls that follow (and those they lead to) have returned. Nothing when nothing is
// watched.
void flushFolderWatches();

// For tests and fuzz targets that end the quiet periods themselves with
// flushFolderWatches: from this call on, the kernel's reports are read only when asked
// for (takeChanges, flushFolderWatches), not by the watching thread as they come, and a
// quiet period ends only at a flush, so that a change wakes no thread. Called before
// the first watch is made; for the rest of the process.
void readFolderReportsOnlyWhenAsked() noexcept;

}  // namespace zrkeel::platform::eventkit
