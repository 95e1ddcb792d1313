#include "zrkeel/platform/dispatch/Dispatch.h"

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <memory>

#include "platform/detail/Boundary.h"
#include "platform/detail/OwnedHandles.h"
#include "platform/detail/ThreadHandOff.h"
#include "platform/detail/ThreadSafety.h"

struct dispatch_queue_s {};

namespace {

using zrkeel::platform::ConditionVariable;
using zrkeel::platform::Mutex;
using zrkeel::platform::MutexLock;

// The main queue's own FIFO, drained by one idle source on the default main context at
// a time: GLib alone does not promise first-in-first-out among sources of one priority.
class MainQueue {
 public:
  static MainQueue& shared() {
    static auto* queue = new MainQueue();  // never destroyed: tasks may arrive during exit
    return *queue;
  }

  void push(std::function<void()> block) {
    MutexLock lock(mutex_);
    tasks_.push_back(std::move(block));
    if (scheduled_) return;
    scheduled_ = true;
    zrkeel::platform::GSourcePtr source(g_idle_source_new());
    g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
    g_source_set_callback(source.get(), &MainQueue::runOne, this, nullptr);
    zrkeel::platform::handOffFrom(this);
    g_source_attach(source.get(), nullptr);  // wakes the main context when it is waiting
  }

 private:
  // One task per dispatch, so that the loop's other sources get their turn between tasks.
  static gboolean runOne(gpointer data) {
    zrkeel::platform::handOffTo(data);
    auto* self = static_cast<MainQueue*>(data);
    std::function<void()> task;
    {
      MutexLock lock(self->mutex_);
      if (self->tasks_.empty()) {
        self->scheduled_ = false;
        return G_SOURCE_REMOVE;
      }
      task = std::move(self->tasks_.front());
      self->tasks_.pop_front();
    }
    // The caller's task: an exception ends the process here, before it could unwind
    // through GLib's C frames.
    if (task) zrkeel::platform::runCallerCode(task);
    MutexLock lock(self->mutex_);
    if (self->tasks_.empty()) {
      self->scheduled_ = false;
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }

  Mutex mutex_;
  std::deque<std::function<void()>> tasks_ ZR_GUARDED_BY(mutex_);
  bool scheduled_ ZR_GUARDED_BY(mutex_) = false;
};

dispatch_queue_s mainQueue;

// A synchronous task's progress, shared by the waiting caller and the main thread so
// that either may go first.
struct SyncTask {
  enum class State { pending, running, done, withdrawn };
  Mutex mutex;
  ConditionVariable changed;
  State state ZR_GUARDED_BY(mutex) = State::pending;
};

// False when the task could not be queued (no memory) or was withdrawn.
bool runSync(const std::function<void()>& block, const std::chrono::milliseconds* timeout) noexcept {
  if (dispatch_is_main_thread()) {
    zrkeel::platform::runCallerCode(block);
    return true;
  }
  std::shared_ptr<SyncTask> sync = zrkeel::platform::guarded([] { return std::make_shared<SyncTask>(); });
  if (!sync) return false;
  // The caller waits until the block has run or been withdrawn, so it may be borrowed.
  const std::function<void()>* borrowed = &block;
  bool queued = zrkeel::platform::guarded([&] {
    MainQueue::shared().push([sync, borrowed] {
      {
        MutexLock lock(sync->mutex);
        if (sync->state == SyncTask::State::withdrawn) return;
        sync->state = SyncTask::State::running;
      }
      zrkeel::platform::runCallerCode(*borrowed);
      {
        MutexLock lock(sync->mutex);
        sync->state = SyncTask::State::done;
      }
      sync->changed.notifyAll();
    });
    return true;
  });
  if (!queued) return false;
  MutexLock lock(sync->mutex);
  if (timeout) {
    const auto deadline = std::chrono::steady_clock::now() + *timeout;
    while (sync->state != SyncTask::State::done) {
      if (!sync->changed.waitUntil(sync->mutex, deadline)) break;
    }
    if (sync->state == SyncTask::State::pending) {
      sync->state = SyncTask::State::withdrawn;
      return false;
    }
  }
  // Once running, the block is waited for to its end.
  while (sync->state != SyncTask::State::done) sync->changed.wait(sync->mutex);
  return true;
}

}  // namespace

dispatch_queue_t dispatch_get_main_queue() noexcept { return &mainQueue; }

void dispatch_async(dispatch_queue_t queue, std::function<void()> block) noexcept {
  if (queue != &mainQueue || !block) return;
  zrkeel::platform::guarded([&] { MainQueue::shared().push(std::move(block)); });
}

bool dispatch_is_main_thread() noexcept { return gettid() == getpid(); }

bool dispatch_sync_main_with_timeout(const std::function<void()>& block, std::chrono::milliseconds timeout) noexcept {
  if (!block) return true;
  return runSync(block, &timeout);
}

void dispatch_sync_main(const std::function<void()>& block) noexcept {
  if (block) runSync(block, nullptr);
}

bool dispatch_main_run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) noexcept {
  if (!dispatch_is_main_thread()) return false;
  if (done && done()) return true;
  bool expired = false;
  zrkeel::platform::GAttachedSourcePtr timer(
      g_timeout_source_new(static_cast<guint>(std::clamp<std::int64_t>(timeout.count(), 0, G_MAXUINT))));
  g_source_set_callback(
      timer.get(),
      [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  g_source_attach(timer.get(), nullptr);
  // done may turn true on another thread, which does not wake the loop: look again
  // every few milliseconds.
  zrkeel::platform::GAttachedSourcePtr tick(g_timeout_source_new(5));
  g_source_set_callback(tick.get(), [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(tick.get(), nullptr);
  for (;;) {
    g_main_context_iteration(nullptr, TRUE);
    if (done && done()) return true;
    if (expired) return false;
  }
}
