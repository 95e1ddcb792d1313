#include "platform/eventkit/detail/WatchThread.h"

#include <atomic>
#include <future>

#include "platform/detail/ThreadHandOff.h"
#include "platform/detail/ThreadSafety.h"

namespace zrkeel::platform::eventkit {
namespace {

thread_local bool onTheWatchThread = false;

}  // namespace

WatchThread::WatchThread()
    : loop_(std::make_shared<Loop>()),
      // The thread holds the loop too: it may end after its WatchThread is gone.
      thread_([loop = loop_] {
        onTheWatchThread = true;
        g_main_context_acquire(loop->context.get());
        g_main_context_push_thread_default(loop->context.get());
        while (!loop->stop.load()) g_main_context_iteration(loop->context.get(), TRUE);
        g_main_context_pop_thread_default(loop->context.get());
        g_main_context_release(loop->context.get());
      }) {}

WatchThread::~WatchThread() {
  thread_.finish([this] {
    // Seen by the loop however far it is: a wakeup that comes before it waits stays.
    loop_->stop = true;
    g_main_context_wakeup(loop_->context.get());
  });
}

void WatchThread::runAndWait(std::function<void()> work) {
  // On the thread itself, or in a child made by fork where it is not there to run it.
  if (isCurrent() || !belongsToThisProcess()) {
    work();
    return;
  }
  // Read before the hand-off: the work may end this object, and the thread with it.
  GMainContext* context = loop_->context.get();
  auto task = std::make_unique<std::packaged_task<void()>>(std::move(work));
  auto done = task->get_future();
  zrkeel::platform::handOffFrom(task.get());
  g_main_context_invoke_full(
      context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        zrkeel::platform::handOffTo(data);
        (*static_cast<std::packaged_task<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task.get(), nullptr);
  done.get();
}

void WatchThread::runAndWait(void (*function)(void*), void* data) noexcept {
  if (isCurrent() || !belongsToThisProcess()) {
    function(data);
    return;
  }
  struct Call {
    void (*function)(void*);
    void* data;
    Mutex mutex;
    ConditionVariable ended;
    bool done ZR_GUARDED_BY(mutex) = false;
  } call{function, data, {}, {}};
  zrkeel::platform::handOffFrom(&call);
  g_main_context_invoke_full(
      loop_->context.get(), G_PRIORITY_DEFAULT,
      [](gpointer pointer) -> gboolean {
        zrkeel::platform::handOffTo(pointer);
        auto* running = static_cast<Call*>(pointer);
        running->function(running->data);
        // Told under the lock: the waiter's call may end, and take these, once it is free.
        MutexLock lock(running->mutex);
        running->done = true;
        running->ended.notifyOne();
        return G_SOURCE_REMOVE;
      },
      &call, nullptr);
  MutexLock lock(call.mutex);
  while (!call.done) call.ended.wait(call.mutex);
}

void runOnWatchThread(std::function<void()> work) { WatchThread::hold()->runAndWait(std::move(work)); }

bool onWatchThread() noexcept { return onTheWatchThread; }

}  // namespace zrkeel::platform::eventkit
