#include "platform/eventkit/detail/AccessQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace zrkeel::platform::eventkit {

// Shared with the thread, which may end after its queue is gone.
struct AccessQueue::State {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> queue;
  bool stop = false;

  void run() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return stop || !queue.empty(); });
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
      std::lock_guard lock(state_->mutex);
      state_->stop = true;
    }
    state_->ready.notify_one();
  });
}

void AccessQueue::post(std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back([work = std::move(work), held = shared_from_this()] { work(); });
  }
  state_->ready.notify_one();
}

void runOnAccessThread(std::function<void()> work) { AccessQueue::hold()->post(std::move(work)); }

}  // namespace zrkeel::platform::eventkit
