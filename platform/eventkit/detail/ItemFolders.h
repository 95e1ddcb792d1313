#pragma once

// The item files of a store's vdir folders, kept up to date cheaply: each folder is
// listed once, and afterwards only the names the kernel reports changed are looked at
// again. The reports come from inotify, read when asked rather than on a thread, so
// a change that was made before the call is always seen: a search right after another
// program's write finds it, without a stat of every item of a large folder.
// Private to the platform layer. Not thread-safe: the store calls it under its lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/eventkit/detail/CalendarFile.h"

namespace zrkeel::platform::eventkit {

class ItemFolders {
 public:
  // An item's signature is absent until it has been read or reported changed: the first
  // listing looks only at names, and reading the item tells the rest.
  using Items = std::map<std::string, std::optional<FileSignature>>;

  ItemFolders();
  ~ItemFolders();
  ItemFolders(const ItemFolders&) = delete;
  ItemFolders& operator=(const ItemFolders&) = delete;

  // The folder's items as they are now. A folder that cannot be watched (inotify limits)
  // is listed in full, with a signature of each item, on every call.
  const Items& items(const std::string& folder);
  // How many times the folder's items were seen to change; equal counts, same items.
  std::uint64_t generation(const std::string& folder) const;
  // Records the signature of an item as it was read.
  void recordItemSignature(const std::string& folder, const std::string& name, const FileSignature& signature);
  // Stops following the folders not named.
  void keepOnly(const std::set<std::string>& folders);

 private:
  struct Folder {
    int watch = -1;
    bool listed = false;
    Items items;
    std::set<std::string> changed;  // names reported since the last call
    std::uint64_t generation = 0;
  };
  void readReports();
  void unwatch(Folder& folder);

  int fd_ = -1;
  bool triedInotify_ = false;
  std::map<std::string, Folder> folders_;
  std::map<int, std::string> byWatch_;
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
