#pragma once

// The watching thread: a thread of the platform's own that runs a GLib main loop on a
// main context of its own, its thread-default context, so that the calendar store can
// watch folders (and talk to GLib services) without the application running a loop.
//
// Platform code attaches its GLib sources to context(); they, and the callbacks of
// asynchronous GLib calls started on the thread, run there. The thread runs while
// something holds it (WatchThread::hold()): the first holder starts it, the last to
// let go stops it (the loop quits and the thread is joined, or ends by itself right
// after when the last holder lets go on it), and the next holder starts a new one.
// Whoever attaches sources holds the thread until they are removed. A child made with
// fork starts a thread of its own on first use (platform/detail/ServiceThread.h).
// Private to the platform layer.

#include <glib.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/detail/OwnedHandles.h"
#include "platform/detail/ServiceThread.h"

namespace zrkeel::platform::eventkit {

class WatchThread {
 public:
  // The running thread, started when none runs. Throws std::system_error when no
  // thread can be had.
  static std::shared_ptr<WatchThread> hold() { return SharedService<WatchThread>::hold(); }

  WatchThread();
  ~WatchThread();
  WatchThread(const WatchThread&) = delete;
  WatchThread& operator=(const WatchThread&) = delete;

  GMainContext* context() const noexcept { return loop_->context.get(); }
  // Whether the calling thread is this one, which must never wait for its own work.
  bool isCurrent() const noexcept { return thread_.isCurrent(); }
  // False in a child made by fork: the thread is the parent's, and work given to it
  // would never run.
  bool belongsToThisProcess() const noexcept { return thread_.belongsToThisProcess(); }
  // Runs the work on this thread and returns when it is done (at once when called
  // there). What the work throws comes back out of this call.
  void runAndWait(std::function<void()> work);
  // The same for a plain function, allocating nothing of its own: for tearing down,
  // where memory may have run out.
  void runAndWait(void (*function)(void*), void* data) noexcept;

 private:
  struct Loop {
    GMainContextPtr context{g_main_context_new()};
    std::atomic<bool> stop{false};
  };
  std::shared_ptr<Loop> loop_;
  ServiceThread thread_;  // last: started once the rest is there
};

// Runs the work on the watching thread, holding it meanwhile, and returns when it is
// done (at once when called there). GLib sources the work attaches to the
// thread-default main context run there too, as do the callbacks of asynchronous GLib
// calls it starts; whatever must outlive the call holds the thread itself.
void runOnWatchThread(std::function<void()> work);
// Whether this is the watching thread, which must never wait for its own callbacks.
bool onWatchThread() noexcept;

}  // namespace zrkeel::platform::eventkit
