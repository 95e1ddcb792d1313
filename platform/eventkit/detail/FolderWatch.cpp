#include "platform/eventkit/detail/FolderWatch.h"

#include <gio/gio.h>

#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "platform/detail/ThreadHandOff.h"

namespace zrkeel::platform::eventkit {

class FolderWatch {
 public:
  std::function<void()> onChange;
  std::weak_ptr<FolderWatch> self;
  std::string directory;
  std::string folderName;              // the directory's name in its parent
  GFileMonitor* monitor = nullptr;     // the directory's; owned by the watching thread
  GFileMonitor* parentMonitor = nullptr;  // sees the directory replaced, moved or made anew
  GSource* quiet = nullptr;
  std::mutex mutex;  // guards cancelled and serialises onChange against cancelWatch
  bool cancelled = false;
};

namespace {

class WatchThread {
 public:
  WatchThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
    }).detach();
  }

  static WatchThread& shared() {
    static auto* thread = new WatchThread();
    return *thread;
  }

  GMainContext* context() const { return context_; }

  // Runs the work on the watching thread and waits for it (at once when already there).
  void runAndWait(std::function<void()> work) {
    if (g_main_context_is_owner(context_)) {
      work();
      return;
    }
    auto task = std::make_unique<std::packaged_task<void()>>(std::move(work));
    auto done = task->get_future();
    zrkeel::platform::handOffFrom(task.get());
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          zrkeel::platform::handOffTo(data);
          (*static_cast<std::packaged_task<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        task.get(), nullptr);
    done.wait();
  }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
};

// Any visible name: calendar files, vdir folders and their displayname files.
bool isVisibleEntry(GFile* file) {
  if (!file) return false;
  char* name = g_file_get_basename(file);
  bool visible = name && name[0] && name[0] != '.';
  g_free(name);
  return visible;
}

bool hasBaseName(GFile* file, const std::string& name) {
  if (!file) return false;
  char* base = g_file_get_basename(file);
  bool same = base && name == base;
  g_free(base);
  return same;
}

gboolean quietElapsed(gpointer data) {
  zrkeel::platform::handOffTo(data);
  // Keeps the watch alive should onChange cancel it and drop the last reference.
  std::shared_ptr<FolderWatch> watch = static_cast<FolderWatch*>(data)->self.lock();
  if (!watch) return G_SOURCE_REMOVE;
  std::lock_guard lock(watch->mutex);
  if (watch->quiet) {
    g_source_unref(watch->quiet);
    watch->quiet = nullptr;
  }
  if (!watch->cancelled && watch->onChange) watch->onChange();
  return G_SOURCE_REMOVE;
}

void restartQuietPeriod(FolderWatch* watch);
void monitorDirectory(FolderWatch* watch);

void changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent, gpointer data) {
  if (!isVisibleEntry(file) && !isVisibleEntry(other)) return;
  zrkeel::platform::handOffTo(data);
  restartQuietPeriod(static_cast<FolderWatch*>(data));
}

// The parent's changes that concern the directory itself: it was removed, moved away or
// made anew, and the directory's own monitor may now watch a folder that is gone.
void parentChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent, gpointer data) {
  zrkeel::platform::handOffTo(data);
  auto* watch = static_cast<FolderWatch*>(data);
  if (!hasBaseName(file, watch->folderName) && !hasBaseName(other, watch->folderName)) return;
  monitorDirectory(watch);
  restartQuietPeriod(watch);
}

void monitorDirectory(FolderWatch* watch) {
  if (watch->monitor) {
    g_signal_handlers_disconnect_by_data(watch->monitor, watch);
    g_file_monitor_cancel(watch->monitor);
    g_object_unref(watch->monitor);
  }
  GFile* file = g_file_new_for_path(watch->directory.c_str());
  watch->monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(file);
  if (watch->monitor) g_signal_connect(watch->monitor, "changed", G_CALLBACK(changed), watch);
}

void restartQuietPeriod(FolderWatch* watch) {
  // Restart the quiet period: one report for a burst of events.
  if (watch->quiet) {
    g_source_destroy(watch->quiet);
    g_source_unref(watch->quiet);
  }
  watch->quiet = g_timeout_source_new(kQuietMilliseconds);
  g_source_set_callback(watch->quiet, quietElapsed, watch, nullptr);
  g_source_attach(watch->quiet, WatchThread::shared().context());
}

}  // namespace

std::shared_ptr<FolderWatch> watchFolder(const std::string& directory, std::function<void()> onChange) {
  auto watch = std::make_shared<FolderWatch>();
  watch->onChange = std::move(onChange);
  watch->self = watch;
  watch->directory = directory;
  WatchThread& thread = WatchThread::shared();
  // The watch and what its callback reaches are read on the watching thread from now on.
  zrkeel::platform::handOffFrom(watch.get());
  thread.runAndWait([&] {
    monitorDirectory(watch.get());
    GFile* file = g_file_new_for_path(directory.c_str());
    char* name = g_file_get_basename(file);
    watch->folderName = name ? name : "";
    g_free(name);
    if (GFile* parent = g_file_get_parent(file)) {
      watch->parentMonitor = g_file_monitor_directory(parent, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
      if (watch->parentMonitor) g_signal_connect(watch->parentMonitor, "changed", G_CALLBACK(parentChanged), watch.get());
      g_object_unref(parent);
    }
    g_object_unref(file);
  });
  return watch;
}

void cancelWatch(const std::shared_ptr<FolderWatch>& watch) {
  if (!watch) return;
  {
    // Waits for an onChange under way on the watching thread (unless that is this one).
    std::unique_lock lock(watch->mutex, std::defer_lock);
    if (!g_main_context_is_owner(WatchThread::shared().context())) lock.lock();
    watch->cancelled = true;
  }
  // The monitor and the timer go on the watching thread, which keeps the watch alive
  // until they are gone.
  auto keep = watch;
  auto release = [keep] {
    for (GFileMonitor** monitor : {&keep->monitor, &keep->parentMonitor}) {
      if (!*monitor) continue;
      g_signal_handlers_disconnect_by_data(*monitor, keep.get());
      g_file_monitor_cancel(*monitor);
      g_object_unref(*monitor);
      *monitor = nullptr;
    }
    if (keep->quiet) {
      g_source_destroy(keep->quiet);
      g_source_unref(keep->quiet);
      keep->quiet = nullptr;
    }
  };
  WatchThread& thread = WatchThread::shared();
  if (g_main_context_is_owner(thread.context())) {
    release();
  } else {
    thread.runAndWait(release);
  }
}

void runOnWatchThread(std::function<void()> work) { WatchThread::shared().runAndWait(std::move(work)); }

bool onWatchThread() { return g_main_context_is_owner(WatchThread::shared().context()); }

}  // namespace zrkeel::platform::eventkit
