#include "platform/eventkit/detail/PlatformThreads.h"

#include <gio/gio.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/detail/ThreadHandOff.h"

namespace zrkeel_eventkit {

class DirectoryWatch {
 public:
  std::function<void()> onChange;
  std::weak_ptr<DirectoryWatch> self;
  GFileMonitor* monitor = nullptr;  // owned by the watching thread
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

bool relevant(GFile* file) {
  if (!file) return false;
  char* name = g_file_get_basename(file);
  bool yes = name && name[0] != '.' && g_str_has_suffix(name, ".ics");
  g_free(name);
  return yes;
}

gboolean quietElapsed(gpointer data) {
  zrkeel::platform::handOffTo(data);
  // Keeps the watch alive should onChange cancel it and drop the last reference.
  std::shared_ptr<DirectoryWatch> watch = static_cast<DirectoryWatch*>(data)->self.lock();
  if (!watch) return G_SOURCE_REMOVE;
  std::lock_guard lock(watch->mutex);
  if (watch->quiet) {
    g_source_unref(watch->quiet);
    watch->quiet = nullptr;
  }
  if (!watch->cancelled && watch->onChange) watch->onChange();
  return G_SOURCE_REMOVE;
}

void changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent, gpointer data) {
  if (!relevant(file) && !relevant(other)) return;
  auto* watch = static_cast<DirectoryWatch*>(data);
  zrkeel::platform::handOffTo(watch);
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

std::shared_ptr<DirectoryWatch> watchDirectory(const std::string& directory, std::function<void()> onChange) {
  auto watch = std::make_shared<DirectoryWatch>();
  watch->onChange = std::move(onChange);
  watch->self = watch;
  WatchThread& thread = WatchThread::shared();
  // The watch and what its callback reaches are read on the watching thread from now on.
  zrkeel::platform::handOffFrom(watch.get());
  thread.runAndWait([&] {
    GFile* file = g_file_new_for_path(directory.c_str());
    watch->monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (watch->monitor) g_signal_connect(watch->monitor, "changed", G_CALLBACK(changed), watch.get());
  });
  return watch;
}

void cancelWatch(const std::shared_ptr<DirectoryWatch>& watch) {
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
    if (keep->monitor) {
      g_signal_handlers_disconnect_by_data(keep->monitor, keep.get());
      g_file_monitor_cancel(keep->monitor);
      g_object_unref(keep->monitor);
      keep->monitor = nullptr;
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

namespace {

class AccessThread {
 public:
  AccessThread() {
    std::thread([this] { run(); }).detach();
  }
  static AccessThread& shared() {
    static auto* thread = new AccessThread();
    return *thread;
  }
  void post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    ready_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace

void runOnAccessThread(std::function<void()> work) { AccessThread::shared().post(std::move(work)); }

}  // namespace zrkeel_eventkit
