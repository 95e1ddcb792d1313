#pragma once

// Clang's thread-safety analysis (-Wthread-safety) over the platform's own locks:
// members say which mutex guards them, functions which mutex they need or take, and a
// clang build proves at compile time that every access holds the right lock.
// libstdc++'s std::mutex carries no annotations, so state the analysis should see is
// guarded by Mutex below. Other compilers see plain locks.
#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ZR_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZR_THREAD_ANNOTATION(x)
#endif

#define ZR_CAPABILITY(name) ZR_THREAD_ANNOTATION(capability(name))
#define ZR_SCOPED_CAPABILITY ZR_THREAD_ANNOTATION(scoped_lockable)
#define ZR_GUARDED_BY(m) ZR_THREAD_ANNOTATION(guarded_by(m))
#define ZR_PT_GUARDED_BY(m) ZR_THREAD_ANNOTATION(pt_guarded_by(m))
#define ZR_REQUIRES(...) ZR_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ZR_ACQUIRE(...) ZR_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ZR_RELEASE(...) ZR_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ZR_TRY_ACQUIRE(...) ZR_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define ZR_EXCLUDES(...) ZR_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ZR_RETURN_CAPABILITY(m) ZR_THREAD_ANNOTATION(lock_returned(m))
#define ZR_NO_THREAD_SAFETY_ANALYSIS ZR_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace zrkeel::platform {

// A std::mutex the analysis knows as a capability.
class ZR_CAPABILITY("mutex") Mutex {
 public:
  constexpr Mutex() noexcept = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ZR_ACQUIRE() { mutex_.lock(); }
  void unlock() noexcept ZR_RELEASE() { mutex_.unlock(); }
  bool tryLock() noexcept ZR_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class ConditionVariable;
  std::mutex mutex_;
};

// Holds a Mutex for its scope; unlock() and lock() let go of it and take it again
// within the scope, and the destructor releases it only when held.
class ZR_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ZR_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() ZR_RELEASE() {
    if (held_) mutex_.unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void unlock() noexcept ZR_RELEASE() {
    mutex_.unlock();
    held_ = false;
  }
  void lock() ZR_ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

// A condition variable over a Mutex the caller holds. Callers test their condition in
// a loop around wait, so the analysis sees the guarded state read under the lock.
class ConditionVariable {
 public:
  void wait(Mutex& mutex) ZR_REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    changed_.wait(lock);
    lock.release();
  }

  // False once the deadline has passed.
  template <typename Clock, typename Duration>
  bool waitUntil(Mutex& mutex, const std::chrono::time_point<Clock, Duration>& deadline) ZR_REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    const bool inTime = changed_.wait_until(lock, deadline) == std::cv_status::no_timeout;
    lock.release();
    return inTime;
  }

  void notifyOne() noexcept { changed_.notify_one(); }
  void notifyAll() noexcept { changed_.notify_all(); }

 private:
  std::condition_variable changed_;
};

}  // namespace zrkeel::platform
