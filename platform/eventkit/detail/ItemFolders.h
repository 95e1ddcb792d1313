#pragma once

// The item files of a store's vdir folders, kept up to date cheaply: each folder is
// listed once, and afterwards only the names its watch (platform/eventkit/detail/
// FolderWatch.h) reports changed are looked at again. The watch is asked when the
// items are, so a change that was made before the call is always seen: a search right
// after another program's write finds it, without a stat of every item of a large
// folder. The same watch tells the store, through onChange, when to look again on its
// own. An item touched or rewritten with the bytes the store last read of it is not a
// change. Private to the platform layer. Not thread-safe: the store calls it under its
// lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/eventkit/detail/CalendarFile.h"
#include "platform/eventkit/detail/FileDigest.h"
#include "platform/eventkit/detail/FolderWatch.h"

namespace zrkeel::platform::eventkit {

class ItemFolders {
 public:
  // An item's signature is absent until it has been read or reported changed: the first
  // listing looks only at names, and reading the item tells the rest.
  using Items = std::map<std::string, std::optional<FileSignature>>;
  // The digest of what the store holds of an item, if it holds it.
  using HeldDigest = std::function<std::optional<ContentDigest>(const std::string& folder, const std::string& name)>;

  ItemFolders() = default;
  ~ItemFolders();
  // Before the first items(): onChange runs on the watching thread when a folder's items
  // have changed and been quiet since; heldDigest is asked under the store's lock.
  void follow(std::function<void()> onChange, HeldDigest heldDigest);
  ItemFolders(const ItemFolders&) = delete;
  ItemFolders& operator=(const ItemFolders&) = delete;

  // The folder's items as they are now. A folder that cannot be watched (no watching
  // thread, inotify limits) is listed in full, with a signature of each item, on every
  // call.
  const Items& items(const std::string& folder);
  // How many times the folder's items were seen to change; equal counts, same items.
  std::uint64_t generation(const std::string& folder) const;
  // Records the signature of an item as it was read.
  void recordItemSignature(const std::string& folder, const std::string& name, const FileSignature& signature);
  // Stops following the folders not named.
  void keepOnly(const std::set<std::string>& folders);

 private:
  struct Folder {
    std::shared_ptr<FolderWatch> watch;
    bool listed = false;
    Items items;
    std::uint64_t generation = 0;
  };
  // Whether the item differs from what the store holds of it (its new signature given).
  bool differsFromHeld(const std::string& path, const std::string& name,
                       const std::optional<FileSignature>& before, const FileSignature& now) const;

  std::function<void()> onChange_;
  HeldDigest heldDigest_;
  std::map<std::string, Folder> folders_;
};

// Reads and parses the named items of the folder, whose events belong to the owner,
// calling done for each in order, on this thread: with the parsed item (absent when it
// cannot be read or parsed) and the signature of the file read (absent when it could
// not be read).
using ItemRead = std::function<void(const std::string& name, std::shared_ptr<CalendarFile> parsed,
                                    const std::optional<FileSignature>& signature)>;
void readItemFiles(const std::string& folder, const std::vector<std::string>& names,
                   const std::shared_ptr<EKCalendar>& owner, const ItemRead& done);

}  // namespace zrkeel::platform::eventkit
