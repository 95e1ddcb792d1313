#include "platform/eventkit/detail/ItemFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <system_error>
#include <thread>

#include "platform/eventkit/detail/VdirCalendar.h"
#include "platform/detail/OpenDirectory.h"
#include "platform/detail/ThreadSafety.h"

namespace zrkeel::platform::eventkit {
namespace {

// From this many items on, threads of their own read and parse them, at most this many
// ahead of the items handed on.
constexpr std::size_t kReadAheadFrom = 256;
constexpr std::size_t kReadAhead = 512;
// Beyond this many, the readers mostly wait for libical's lock.
constexpr std::size_t kMostItemReaders = 4;

// The visible .ics names of the folder, without looking at each file.
ItemFolders::Items namesIn(const std::string& folder) {
  ItemFolders::Items items;
  zrkeel::platform::OpenDirectory dir = zrkeel::platform::openDirectory(folder);
  if (!dir) return items;
  while (dirent* entry = ::readdir(dir.get())) {
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    if (isCalendarFileName(entry->d_name)) items.emplace(entry->d_name, std::nullopt);
  }
  return items;
}

}  // namespace

void ItemFolders::follow(std::function<void()> onChange, HeldDigest heldDigest) {
  onChange_ = std::move(onChange);
  heldDigest_ = std::move(heldDigest);
}

ItemFolders::~ItemFolders() {
  for (auto& [path, folder] : folders_) cancelWatch(folder.watch);
}

bool ItemFolders::differsFromHeld(const std::string& path, const std::string& name,
                                  const std::optional<FileSignature>& before, const FileSignature& now) const {
  // Only an item of the same size can hold the same bytes; only then are they read.
  if (!before || before->size != now.size || !heldDigest_) return true;
  std::optional<ContentDigest> held = heldDigest_(path, name);
  if (!held) return true;
  return digestOfFile(path + "/" + name, kLargestItemFile) != held;
}

const ItemFolders::Items& ItemFolders::items(const std::string& path) {
  auto [it, made] = folders_.try_emplace(path);
  Folder& folder = it->second;
  if (made) {
    // Watched before it is listed, so that nothing changed between the two goes unseen.
    // Without a watching thread to be had, listed in full each time.
    try {
      folder.watch = watchFolder(path, onChange_);
    } catch (const std::system_error&) {
    }
  }
  if (!folder.watch) {
    Items now;
    for (auto& [name, signature] : listItemFiles(path)) now.emplace(name, signature);
    if (now != folder.items) ++folder.generation;
    folder.items = std::move(now);
    return folder.items;
  }
  FolderChanges changes = takeChanges(*folder.watch);
  if (!folder.listed || changes.relist) {
    // The first listing looks at names only; a later one (reports were lost, the folder
    // was replaced, or it cannot be watched) looks at every item again, as anything may
    // have changed.
    Items now;
    if (!folder.listed) {
      now = namesIn(path);
    } else {
      for (auto& [name, signature] : listItemFiles(path)) now.emplace(name, signature);
    }
    if (!folder.listed || now != folder.items) ++folder.generation;
    folder.items = std::move(now);
    folder.listed = true;
    return folder.items;
  }
  bool differs = false;
  for (const std::string& name : changes.names) {
    if (!isCalendarFileName(name)) continue;
    struct stat st {};
    auto item = folder.items.find(name);
    if (::stat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      FileSignature now = signatureFrom(st);
      if (item == folder.items.end()) {
        folder.items.emplace(name, now);
        differs = true;
      } else if (item->second != now) {
        // A touch, or a rewrite with the same bytes, is no change of the item.
        if (differsFromHeld(path, name, item->second, now)) differs = true;
        item->second = now;
      }
    } else if (item != folder.items.end()) {
      folder.items.erase(item);
      differs = true;
    }
  }
  if (differs) ++folder.generation;
  return folder.items;
}

std::uint64_t ItemFolders::generation(const std::string& path) const {
  auto it = folders_.find(path);
  return it == folders_.end() ? 0 : it->second.generation;
}

void ItemFolders::recordItemSignature(const std::string& path, const std::string& name, const FileSignature& signature) {
  auto folder = folders_.find(path);
  if (folder == folders_.end()) return;
  auto it = folder->second.items.find(name);
  if (it != folder->second.items.end() && !it->second) it->second = signature;
}

void ItemFolders::keepOnly(const std::set<std::string>& paths) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (paths.count(it->first)) {
      ++it;
      continue;
    }
    cancelWatch(it->second.watch);
    it = folders_.erase(it);
  }
}

std::optional<std::string> readItemText(int folder, const std::string& name, std::optional<FileSignature>* signature) {
  *signature = std::nullopt;
  int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // The signature is the one from before the read: a write during the read changes the
  // file's, and the item is read again once that change is reported. An item too large
  // to read has one too: it is left out until it changes.
  *signature = signatureFrom(st);
  if (static_cast<std::uint64_t>(st.st_size) > kLargestItemFile) {
    ::close(fd);
    return std::nullopt;
  }
  std::string data;
  try {
    data.resize(static_cast<std::size_t>(st.st_size));
  } catch (...) {
    ::close(fd);
    throw;
  }
  std::size_t have = 0;
  while (have < data.size()) {
    ssize_t n = ::read(fd, data.data() + have, data.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // shrank meanwhile
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  data.resize(have);
  return data;
}

void readItemFiles(const std::string& path, const std::vector<std::string>& names,
                   const std::shared_ptr<EKCalendar>& owner, const ItemRead& done) {
  if (names.empty()) return;
  struct OpenFolder {
    int fd;
    ~OpenFolder() {
      if (fd >= 0) ::close(fd);
    }
  } folder{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  struct Read {
    std::shared_ptr<CalendarFile> parsed;
    std::optional<FileSignature> signature;
    bool ready = false;
    bool failed = false;  // no memory to read or parse it
  };
  auto readOne = [&](const std::string& name) {
    Read r;
    if (auto text = readItemText(folder.fd, name, &r.signature)) {
      r.parsed = parseCalendarText(path + "/" + name, *text, owner);
    }
    r.ready = true;
    return r;
  };
  if (names.size() < kReadAheadFrom || folder.fd < 0) {
    for (const std::string& name : names) {
      Read r = readOne(name);
      done(name, std::move(r.parsed), r.signature);
    }
    return;
  }
  // Many items: threads of this call's own read and parse them, no more than a window
  // ahead of this thread, which hands them on in order; waiting for the files and the
  // parsing outside libical's lock overlap.
  struct Shared {
    explicit Shared(std::size_t count) : reads(count) {}
    Mutex mutex;
    ConditionVariable changed;
    std::vector<Read> reads ZR_GUARDED_BY(mutex);
    std::size_t handedOn ZR_GUARDED_BY(mutex) = 0;  // the items before it are done
    bool stop ZR_GUARDED_BY(mutex) = false;
  } shared(names.size());
  std::atomic<std::size_t> next{0};  // the next item a thread takes
  auto work = [&] {
    for (std::size_t i; (i = next++) < names.size();) {
      {
        MutexLock lock(shared.mutex);
        while (!shared.stop && i >= shared.handedOn + kReadAhead) shared.changed.wait(shared.mutex);
        if (shared.stop) return;
      }
      Read r;
      try {
        r = readOne(names[i]);
      } catch (...) {
        r.failed = r.ready = true;  // failed here, told on the thread that hands them on
      }
      MutexLock lock(shared.mutex);
      shared.reads[i] = std::move(r);
      shared.changed.notifyAll();
    }
  };
  // Stopped and joined on every way out, also when done throws.
  struct Readers {
    Shared& shared;
    std::vector<std::thread> threads;
    ~Readers() {
      {
        MutexLock lock(shared.mutex);
        shared.stop = true;
      }
      shared.changed.notifyAll();
      for (std::thread& t : threads) t.join();
    }
  } readers{shared, {}};
  const std::size_t wanted = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostItemReaders);
  readers.threads.reserve(wanted);
  for (std::size_t w = 0; w < wanted; ++w) {
    try {
      readers.threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // as many as there are to be had
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    Read r;
    if (readers.threads.empty()) {
      r = readOne(names[i]);  // no thread to be had: this one reads them all
    } else {
      MutexLock lock(shared.mutex);
      while (!shared.reads[i].ready) shared.changed.wait(shared.mutex);
      r = std::move(shared.reads[i]);
      shared.handedOn = i + 1;
      shared.changed.notifyAll();
    }
    if (r.failed) throw std::bad_alloc();
    done(names[i], std::move(r.parsed), r.signature);
  }
}

}  // namespace zrkeel::platform::eventkit
