#include "platform/eventkit/detail/AccessQueue.h"

#include <deque>

#include "platform/detail/ThreadSafety.h"

namespace zrkeel::platform::eventkit {

// Shared with the thread, which may end after its queue is gone.
struct AccessQueue::State {
  Mutex mutex;
  ConditionVariable ready;
  std::deque<std::function<void()>> queue ZR_GUARDED_BY(mutex);
  bool stop ZR_GUARDED_BY(mutex) = false;

  void run() {
    for (;;) {
      std::function<void()> work;
      {
        MutexLock lock(mutex);
        while (!stop && queue.empty()) ready.wait(mutex);
        if (queue.empty()) return;  // stopped, and nothing left
        work = std::move(queue.front());
        queue.pop_front();
      }
      work();
      // What the work held goes here, the queue itself maybe: it then stops this thread.
      work = nullptr;
    }
  }
};

AccessQueue::AccessQueue()
    : state_(std::make_shared<State>()), thread_([state = state_] { state->run(); }) {}

AccessQueue::~AccessQueue() {
  thread_.finish([this] {
    {
      MutexLock lock(state_->mutex);
      state_->stop = true;
    }
    state_->ready.notifyOne();
  });
}

void AccessQueue::post(std::function<void()> work) {
  {
    MutexLock lock(state_->mutex);
    state_->queue.push_back([work = std::move(work), held = shared_from_this()] { work(); });
  }
  state_->ready.notifyOne();
}

void runOnAccessThread(std::function<void()> work) { AccessQueue::hold()->post(std::move(work)); }

}  // namespace zrkeel::platform::eventkit
