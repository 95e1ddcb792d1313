#include "platform/eventkit/detail/AccessQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zrkeel::platform::eventkit {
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

}  // namespace zrkeel::platform::eventkit
