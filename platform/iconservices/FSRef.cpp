#include "zrkeel/platform/iconservices/FSRef.h"

#include <sys/stat.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/detail/ThreadSafety.h"
#include "platform/iconservices/detail/FileReferences.h"

// A record holds a tag, the number of its path in a process-wide table of the paths
// that records were made for, and the device and inode of the item, so that a record
// names the item it was made for and nothing that replaced it later. The table keeps
// each path once.
namespace zrkeel::platform::iconservices {
namespace {

constexpr std::uint8_t kTag[4] = {'Z', 'R', 'f', 's'};

struct Record {
  std::uint8_t tag[4];
  std::uint32_t reserved;
  std::uint64_t pathNumber;
  std::uint64_t device;
  std::uint64_t inode;
};
static_assert(sizeof(Record) <= sizeof(FSRef::hidden));

struct PathTable {
  Mutex mutex;
  std::unordered_map<std::string, std::uint64_t> numbers ZR_GUARDED_BY(mutex);
  std::vector<std::string> paths ZR_GUARDED_BY(mutex);  // paths[number - 1]
};

PathTable& pathTable() {
  static auto* table = new PathTable();
  return *table;
}

std::uint64_t numberForPath(const std::string& path) {
  PathTable& table = pathTable();
  MutexLock lock(table.mutex);
  auto [it, added] = table.numbers.emplace(path, table.paths.size() + 1);
  if (added) table.paths.push_back(path);
  return it->second;
}

}  // namespace

std::optional<std::string> pathForFSRef(const FSRef& ref) {
  Record record;
  std::memcpy(&record, ref.hidden, sizeof record);
  if (std::memcmp(record.tag, kTag, sizeof kTag) != 0 || record.pathNumber == 0) return std::nullopt;
  std::string path;
  {
    PathTable& table = pathTable();
    MutexLock lock(table.mutex);
    if (record.pathNumber > table.paths.size()) return std::nullopt;
    path = table.paths[record.pathNumber - 1];
  }
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  if (status.st_dev != record.device || status.st_ino != record.inode) return std::nullopt;
  return path;
}

}  // namespace zrkeel::platform::iconservices

bool CFURLGetFSRef(const std::shared_ptr<NSURL>& url, FSRef* fsRef) {
  if (!url || !url->isFileURL() || !fsRef) return false;
  struct stat status {};
  if (stat(url->path().c_str(), &status) != 0) return false;
  zrkeel::platform::iconservices::Record record{};
  std::memcpy(record.tag, zrkeel::platform::iconservices::kTag, sizeof record.tag);
  record.pathNumber = zrkeel::platform::iconservices::numberForPath(url->path());
  record.device = status.st_dev;
  record.inode = status.st_ino;
  std::memset(fsRef->hidden, 0, sizeof fsRef->hidden);
  std::memcpy(fsRef->hidden, &record, sizeof record);
  return true;
}
