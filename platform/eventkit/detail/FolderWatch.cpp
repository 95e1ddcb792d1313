#include "platform/eventkit/detail/FolderWatch.h"

#include <glib-unix.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <vector>

#include "platform/detail/Boundary.h"
#include "platform/detail/OwnedHandles.h"
#include "platform/detail/ThreadHandOff.h"
#include "platform/detail/ThreadSafety.h"

namespace zrkeel::platform::eventkit {
namespace {

constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool isVisibleName(const char* name) { return name && name[0] && name[0] != '.'; }

// Set by readFolderReportsOnlyWhenAsked.
std::atomic<bool> reportsOnlyWhenAsked{false};

}  // namespace

class Watcher;

class FolderWatch {
 public:
  std::shared_ptr<Watcher> watcher;  // holds the inotify instance and the thread
  std::string directory, parent, name;
  FolderWatchKind kind = FolderWatchKind::items;
  std::function<void()> onChange;
  std::weak_ptr<FolderWatch> self;
  // Guarded by the watcher's mutex (which the analysis cannot name from here).
  FolderChanges pending;
  GAttachedSourcePtr quiet;
  bool quietWithoutTimer = false;  // a quiet period that only a flush ends
  bool cancelled = false;

  ~FolderWatch();
};

// The process's inotify instance, its watches by folder path, and the FolderWatches of
// each folder. Made with the first watch and gone with the last, holding the watching
// thread meanwhile.
class Watcher {
 public:
  static std::shared_ptr<Watcher> hold() { return SharedService<Watcher>::hold(); }
  static std::shared_ptr<Watcher> running() { return SharedService<Watcher>::running(); }

  Watcher();
  ~Watcher();

  void add(FolderWatch& watch);
  void remove(FolderWatch& watch);
  FolderChanges take(FolderWatch& watch);
  void flush();
  bool belongsToThisProcess() const noexcept { return thread_->belongsToThisProcess(); }

 private:
  struct Folder {
    int wd = -1;
    std::set<FolderWatch*> watches;   // of the folder
    std::set<FolderWatch*> children;  // store folders inside it, followed by name
  };

  static gboolean readable(gint, GIOCondition, gpointer data);
  static gboolean quietEnded(gpointer data);
  void readReports() ZR_REQUIRES(mutex_);
  void handle(const inotify_event& event) ZR_REQUIRES(mutex_);
  void watchIfUnwatched(const std::string& path, Folder& folder) ZR_REQUIRES(mutex_);
  void unwatch(const std::string& path, Folder& folder) ZR_REQUIRES(mutex_);
  void changed(FolderWatch& watch, const char* name) ZR_REQUIRES(mutex_);
  void restartQuiet(FolderWatch& watch) ZR_REQUIRES(mutex_);
  void dropIfUnused(const std::string& path) ZR_REQUIRES(mutex_);

  std::shared_ptr<WatchThread> thread_;
  Mutex mutex_;
  int fd_ = -1;  // set only while it is made
  GAttachedSourcePtr source_;
  std::map<std::string, Folder> folders_ ZR_GUARDED_BY(mutex_);
  // One kernel watch may serve two paths of one folder.
  std::map<int, std::set<std::string>> pathsByWatch_ ZR_GUARDED_BY(mutex_);
};

Watcher::Watcher() : thread_(WatchThread::hold()) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);  // -1: every folder unwatched
  // Read as they come, unless only when asked.
  if (fd_ >= 0 && !reportsOnlyWhenAsked) {
    source_.reset(g_unix_fd_source_new(fd_, G_IO_IN));
    g_source_set_callback(source_.get(),
                          reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&Watcher::readable)), this,
                          nullptr);
    zrkeel::platform::handOffFrom(this);
    g_source_attach(source_.get(), thread_->context());
  }
}

Watcher::~Watcher() {
  // The source goes on the watching thread, so that no report is being read meanwhile,
  // and before the descriptor closes.
  if (source_ && belongsToThisProcess()) {
    thread_->runAndWait([](void* data) { static_cast<Watcher*>(data)->source_.reset(); }, this);
  } else {
    source_.release();  // in a child made by fork: the parent's context, left as it is
  }
  if (fd_ >= 0) ::close(fd_);
}

gboolean Watcher::readable(gint, GIOCondition, gpointer data) {
  zrkeel::platform::handOffTo(data);
  auto* watcher = static_cast<Watcher*>(data);
  MutexLock lock(watcher->mutex_);
  watcher->readReports();
  return G_SOURCE_CONTINUE;
}

void Watcher::readReports() {
  if (fd_ < 0) return;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN: nothing more
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      p += sizeof(inotify_event) + event->len;
      handle(*event);
    }
  }
}

void Watcher::handle(const inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) {
    // Reports were lost: every folder may have changed.
    for (auto& [path, folder] : folders_) {
      for (FolderWatch* watch : folder.watches) {
        watch->pending.relist = true;
        restartQuiet(*watch);
      }
    }
    return;
  }
  auto paths = pathsByWatch_.find(event.wd);
  if (paths == pathsByWatch_.end()) return;
  const std::set<std::string> affected = paths->second;
  for (const std::string& path : affected) {
    Folder& folder = folders_[path];
    if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
      // The folder went, or lives on elsewhere: whatever has its path is watched anew.
      if (folder.wd == event.wd) unwatch(path, folder);
      for (FolderWatch* watch : folder.watches) changed(*watch, nullptr);
      continue;
    }
    if (!isVisibleName(event.len ? event.name : nullptr)) continue;
    for (FolderWatch* watch : folder.watches) changed(*watch, event.name);
    for (FolderWatch* child : folder.children) {
      if (child->name != event.name) continue;
      // The store's folder itself was made, removed, moved or replaced.
      Folder& own = folders_[child->directory];
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        if (own.wd >= 0) unwatch(child->directory, own);
        watchIfUnwatched(child->directory, own);
      }
      changed(*child, nullptr);
    }
  }
}

void Watcher::changed(FolderWatch& watch, const char* name) {
  if (!name) {
    watch.pending.relist = true;
  } else if (watch.kind == FolderWatchKind::items) {
    watch.pending.names.insert(name);
  }
  restartQuiet(watch);
}

void Watcher::watchIfUnwatched(const std::string& path, Folder& folder) {
  if (folder.wd >= 0 || fd_ < 0) return;
  int wd = ::inotify_add_watch(fd_, path.c_str(), kFolderEvents);
  if (wd < 0) return;
  folder.wd = wd;
  pathsByWatch_[wd].insert(path);
}

void Watcher::unwatch(const std::string& path, Folder& folder) {
  if (folder.wd < 0) return;
  auto paths = pathsByWatch_.find(folder.wd);
  if (paths != pathsByWatch_.end()) {
    paths->second.erase(path);
    if (paths->second.empty()) {
      ::inotify_rm_watch(fd_, folder.wd);  // its IN_IGNORED then finds no path
      pathsByWatch_.erase(paths);
    }
  }
  folder.wd = -1;
}

void Watcher::restartQuiet(FolderWatch& watch) {
  if (!watch.onChange || watch.cancelled || !belongsToThisProcess()) return;
  if (reportsOnlyWhenAsked) {
    watch.quietWithoutTimer = true;
    return;
  }
  // One report for a burst of changes: each change starts the quiet period again.
  watch.quiet.reset(g_timeout_source_new(kQuietMilliseconds));
  auto* target = new std::weak_ptr<FolderWatch>(watch.self);
  zrkeel::platform::handOffFrom(target);
  g_source_set_callback(watch.quiet.get(), &Watcher::quietEnded, target,
                        [](gpointer data) { delete static_cast<std::weak_ptr<FolderWatch>*>(data); });
  g_source_attach(watch.quiet.get(), thread_->context());
}

gboolean Watcher::quietEnded(gpointer data) {
  zrkeel::platform::handOffTo(data);
  std::shared_ptr<FolderWatch> watch = static_cast<std::weak_ptr<FolderWatch>*>(data)->lock();
  if (!watch) return G_SOURCE_REMOVE;
  {
    MutexLock lock(watch->watcher->mutex_);
    if (watch->quiet.get() != g_main_current_source()) return G_SOURCE_REMOVE;  // restarted meanwhile
    watch->quiet.reset();
    if (watch->cancelled) return G_SOURCE_REMOVE;
  }
  zrkeel::platform::guarded(watch->onChange);
  return G_SOURCE_REMOVE;
}

void Watcher::add(FolderWatch& watch) {
  MutexLock lock(mutex_);
  // Watched before anything is listed, so that no change in between goes unseen.
  Folder& folder = folders_[watch.directory];
  watchIfUnwatched(watch.directory, folder);
  folder.watches.insert(&watch);
  if (watch.kind == FolderWatchKind::storeFolder && !watch.parent.empty()) {
    Folder& parent = folders_[watch.parent];
    watchIfUnwatched(watch.parent, parent);
    parent.children.insert(&watch);
  }
}

void Watcher::remove(FolderWatch& watch) {
  // In a child made by fork the watch is the parent's, and so may be the lock.
  if (!belongsToThisProcess()) return;
  MutexLock lock(mutex_);
  watch.cancelled = true;
  watch.quiet.reset();
  watch.quietWithoutTimer = false;
  if (auto it = folders_.find(watch.directory); it != folders_.end()) it->second.watches.erase(&watch);
  dropIfUnused(watch.directory);
  if (auto it = folders_.find(watch.parent); it != folders_.end()) {
    it->second.children.erase(&watch);
    dropIfUnused(watch.parent);
  }
}

void Watcher::dropIfUnused(const std::string& path) {
  auto it = folders_.find(path);
  if (it == folders_.end() || !it->second.watches.empty() || !it->second.children.empty()) return;
  unwatch(path, it->second);
  folders_.erase(it);
}

FolderChanges Watcher::take(FolderWatch& watch) {
  if (!belongsToThisProcess()) return {{}, true};  // the parent's watch: its reports are not ours to read
  MutexLock lock(mutex_);
  readReports();
  Folder& folder = folders_[watch.directory];
  if (folder.wd < 0) {
    // Gone before, or never watched: watched again now, and listed in full.
    watchIfUnwatched(watch.directory, folder);
    watch.pending.relist = true;
  }
  FolderChanges changes = std::move(watch.pending);
  watch.pending = {};
  return changes;
}

void Watcher::flush() {
  // Ends the quiet periods running now, then again for those their onChange starts,
  // a few rounds at most.
  for (int round = 0; round < 8; ++round) {
    std::vector<std::shared_ptr<FolderWatch>> due;
    {
      MutexLock lock(mutex_);
      readReports();
      for (auto& [path, folder] : folders_) {
        for (FolderWatch* watch : folder.watches) {
          if (!watch->quiet && !watch->quietWithoutTimer) continue;
          watch->quiet.reset();
          watch->quietWithoutTimer = false;
          if (auto held = watch->self.lock()) due.push_back(std::move(held));
        }
      }
    }
    if (due.empty()) return;
    for (const auto& watch : due) zrkeel::platform::guarded(watch->onChange);
  }
}

FolderWatch::~FolderWatch() {
  if (!watcher) return;
  watcher->remove(*this);
  if (!watcher->belongsToThisProcess()) quiet.release();  // the parent's timer, left as it is
}

std::shared_ptr<FolderWatch> watchFolder(const std::string& directory, std::function<void()> onChange,
                                         FolderWatchKind kind) {
  auto watch = std::make_shared<FolderWatch>();
  watch->directory = directory;
  watch->kind = kind;
  watch->onChange = std::move(onChange);
  watch->self = watch;
  if (auto slash = directory.find_last_of('/'); slash != std::string::npos) {
    watch->parent = slash == 0 ? "/" : directory.substr(0, slash);
    watch->name = directory.substr(slash + 1);
  }
  watch->watcher = Watcher::hold();
  watch->watcher->add(*watch);
  return watch;
}

FolderChanges takeChanges(FolderWatch& watch) { return watch.watcher->take(watch); }

void cancelWatch(const std::shared_ptr<FolderWatch>& watch) noexcept {
  if (watch && watch->watcher) watch->watcher->remove(*watch);
}

void flushFolderWatches() {
  auto watcher = Watcher::running();
  if (!watcher || !watcher->belongsToThisProcess()) return;
  runOnWatchThread([&] { watcher->flush(); });
}

void readFolderReportsOnlyWhenAsked() noexcept { reportsOnlyWhenAsked = true; }

}  // namespace zrkeel::platform::eventkit
