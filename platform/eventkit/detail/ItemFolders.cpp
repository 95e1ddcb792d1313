#include "platform/eventkit/detail/ItemFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/eventkit/detail/VdirCalendar.h"

namespace zrkeel::platform::eventkit {
namespace {

// From this many items on, threads of their own read and parse them, at most this many
// ahead of the items handed on.
constexpr std::size_t kReadAheadFrom = 256;
constexpr std::size_t kReadAhead = 512;
// Beyond this many, the readers mostly wait for libical's lock.
constexpr std::size_t kMostItemReaders = 4;

constexpr std::uint32_t kItemEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                      IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The visible .ics names of the folder, without looking at each file.
ItemFolders::Items namesIn(const std::string& folder) {
  ItemFolders::Items items;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return items;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    if (isCalendarFileName(entry->d_name)) items.emplace(entry->d_name, std::nullopt);
  }
  ::closedir(dir);
  return items;
}

}  // namespace

ItemFolders::ItemFolders() = default;

ItemFolders::~ItemFolders() {
  if (fd_ >= 0) ::close(fd_);
}

void ItemFolders::unwatch(Folder& folder) {
  if (folder.watch >= 0) {
    byWatch_.erase(folder.watch);
    if (fd_ >= 0) ::inotify_rm_watch(fd_, folder.watch);
  }
  folder.watch = -1;
  folder.listed = false;
}

void ItemFolders::readReports() {
  if (fd_ < 0) return;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN: nothing more
    for (char* p = buffer; p < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(p);
      p += sizeof(inotify_event) + event->len;
      if (event->mask & IN_Q_OVERFLOW) {
        for (auto& [path, folder] : folders_) folder.listed = false;  // reports were lost: list again
        continue;
      }
      auto it = byWatch_.find(event->wd);
      if (it == byWatch_.end()) continue;
      Folder& folder = folders_[it->second];
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        // The folder went or was replaced: watch whatever has its path next time.
        if (event->mask & IN_IGNORED) byWatch_.erase(it);
        else unwatch(folder);
        folder.watch = -1;
        folder.listed = false;
        continue;
      }
      if (event->len > 0 && isCalendarFileName(event->name)) folder.changed.insert(event->name);
    }
  }
}

const ItemFolders::Items& ItemFolders::items(const std::string& path) {
  // Made on first use: a store without vdir folders takes none of the user's inotify
  // instances, of which there are few.
  if (fd_ < 0 && !triedInotify_) {
    triedInotify_ = true;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  }
  readReports();
  Folder& folder = folders_[path];
  if (folder.watch < 0 && fd_ >= 0) {
    // Watched before it is listed, so that nothing changed between the two goes unseen.
    int watch = ::inotify_add_watch(fd_, path.c_str(), kItemEvents);
    if (watch >= 0) {
      folder.watch = watch;
      byWatch_[watch] = path;
      folder.listed = false;
    }
  }
  if (folder.watch < 0) {
    // Not watched: every item is looked at each time.
    Items now;
    for (auto& [name, signature] : listItemFiles(path)) now.emplace(name, signature);
    if (now != folder.items) ++folder.generation;
    folder.items = std::move(now);
    folder.changed.clear();
    return folder.items;
  }
  if (!folder.listed) {
    // The first listing looks at names only; a later one (reports were lost, or the
    // folder was replaced) looks at every item again, as anything may have changed.
    if (folder.items.empty()) {
      folder.items = namesIn(path);
    } else {
      folder.items.clear();
      for (auto& [name, signature] : listItemFiles(path)) folder.items.emplace(name, signature);
    }
    ++folder.generation;
    folder.changed.clear();
    folder.listed = true;
    return folder.items;
  }
  bool differs = false;
  for (const std::string& name : folder.changed) {
    struct stat st {};
    auto it = folder.items.find(name);
    if (::stat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      FileSignature now = signatureFrom(st);
      if (it == folder.items.end() || it->second != now) {
        folder.items.insert_or_assign(name, now);
        differs = true;
      }
    } else if (it != folder.items.end()) {
      folder.items.erase(it);
      differs = true;
    }
  }
  folder.changed.clear();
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
    unwatch(it->second);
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
  std::string data(static_cast<std::size_t>(st.st_size), '\0');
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
  int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  auto readEachInTurn = [&] {
    for (const std::string& name : names) {
      std::optional<FileSignature> signature;
      std::shared_ptr<CalendarFile> parsed;
      if (auto text = readItemText(folder, name, &signature)) parsed = parseCalendarText(path + "/" + name, *text, owner);
      done(name, std::move(parsed), signature);
    }
    if (folder >= 0) ::close(folder);
  };
  if (names.size() < kReadAheadFrom || folder < 0) return readEachInTurn();
  // Many items: threads of this call's own read and parse them, no more than a window
  // ahead of this thread, which hands them on in order; waiting for the files and the
  // parsing outside libical's lock overlap.
  struct Read {
    std::shared_ptr<CalendarFile> parsed;
    std::optional<FileSignature> signature;
    bool ready = false;
  };
  std::vector<Read> reads(names.size());
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t handedOn = 0;  // the items before it are done
  bool stop = false;
  std::atomic<std::size_t> next{0};  // the next item a thread takes
  auto work = [&] {
    for (std::size_t i; (i = next++) < names.size();) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || i < handedOn + kReadAhead; });
        if (stop) return;
      }
      Read r;
      auto text = readItemText(folder, names[i], &r.signature);
      if (text) r.parsed = parseCalendarText(path + "/" + names[i], *text, owner);
      r.ready = true;
      std::lock_guard lock(mutex);
      reads[i] = std::move(r);
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  const std::size_t wanted = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostItemReaders);
  for (std::size_t w = 0; w < wanted; ++w) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // as many as there are to be had
    }
  }
  if (workers.empty()) return readEachInTurn();  // no thread to be had
  for (std::size_t i = 0; i < names.size(); ++i) {
    Read r;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return reads[i].ready; });
      r = std::move(reads[i]);
      handedOn = i + 1;
      changed.notify_all();
    }
    done(names[i], std::move(r.parsed), r.signature);
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
    changed.notify_all();
  }
  for (std::thread& t : workers) t.join();
  ::close(folder);
}

}  // namespace zrkeel::platform::eventkit
