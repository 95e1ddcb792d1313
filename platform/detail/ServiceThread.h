#pragma once

// The threads the platform starts for its services (the calendar store's watching
// thread and its access queue), each running only while something holds it:
//
// - SharedService<T>::hold() gives the running service, starting one when none runs;
//   the service's destructor, run when the last holder lets go, stops its thread: it
//   asks the thread to end and joins it, or, when the last holder lets go on that very
//   thread, leaves the thread to end by itself right after. The next hold() starts a
//   new one.
// - Across fork: the child has none of the parent's threads. Its first hold() starts a
//   service of its own; what it still holds from before the fork belongs to the parent
//   (ServiceThread::belongsToThisProcess() is false there) and must not wait for its
//   thread.
//
// Private to the platform layer; no backend behind it.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/detail/ThreadSafety.h"

namespace zrkeel::platform {

// A thread of the platform's own, running body until stop makes it return.
class ServiceThread {
 public:
  // Starts the thread. Throws std::system_error when no thread can be had (and
  // std::bad_alloc without memory); nothing is then left behind.
  explicit ServiceThread(std::function<void()> body);
  // Runs stop (which makes body return), then joins the thread, or leaves it to end by
  // itself when called on it, or in a child made by fork where it does not exist. The
  // service calls it once, in its destructor.
  void finish(const std::function<void()>& stop) noexcept;
  ~ServiceThread();
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  bool isCurrent() const noexcept { return std::this_thread::get_id() == id_; }
  // False in a child made by fork: the thread is the parent's.
  bool belongsToThisProcess() const noexcept;

 private:
  std::unique_ptr<std::thread> thread_;
  std::thread::id id_;
  unsigned generation_;
  bool finished_ = false;
};

// How many times this process's line of forks has made a child: a value that differs
// from one read earlier means the reader is now in a child.
unsigned forkGeneration() noexcept;
// Runs once per child made by fork, on its only thread, before fork returns there;
// after what was registered before. Registered for the life of the process.
void runInEachForkedChild(void (*reset)());

// The one running service of a kind: T is made by its default constructor (which
// starts its ServiceThread) and stops its thread in its destructor.
template <typename T>
class SharedService {
 public:
  static std::shared_ptr<T> hold() {
    Slot& slot = theSlot();
    MutexLock lock(slot.mutex);
    if (auto running = slot.running.lock()) return running;
    auto started = std::make_shared<T>();
    slot.running = started;
    return started;
  }
  // The running service, if one runs; starts none.
  static std::shared_ptr<T> running() {
    Slot& slot = theSlot();
    MutexLock lock(slot.mutex);
    return slot.running.lock();
  }

 private:
  struct Slot {
    Mutex mutex;
    std::weak_ptr<T> running ZR_GUARDED_BY(mutex);

    // In a child made by fork, on its only thread: the lock may have been held by a
    // thread that is not there, and the service's thread is the parent's.
    void startAfresh() ZR_NO_THREAD_SAFETY_ANALYSIS {
      new (&mutex) Mutex;
      running = std::weak_ptr<T>();
    }
  };
  // Never destroyed: services held by objects in globals stop during the exit.
  static Slot& theSlot() {
    static Slot* slot = [] {
      auto* made = new Slot;
      runInEachForkedChild([] { theSlot().startAfresh(); });
      return made;
    }();
    return *slot;
  }
};

}  // namespace zrkeel::platform
