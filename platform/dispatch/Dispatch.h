#pragma once

#include <chrono>
#include <functional>

#include "zrkeel/platform/Export.h"

// The main dispatch queue, carried by GLib's default main context, which GTK and Qt
// applications on Linux already run on their main thread.
//
// The main thread is the process's initial thread. Tasks on the main queue run there,
// one at a time, first in first out, whenever the application's main thread runs the
// GLib main loop (g_main_loop_run, gtk_main, QApplication::exec, or
// dispatch_main_run_until below). A process whose main thread never runs that loop
// never runs them: a dispatch_async task stays queued, and a synchronous wait from
// another thread waits until its timeout (or for ever, without one).
//
// Nothing here throws. Tasks (and the done test below) are the caller's code and must
// not throw: an exception leaving one ends the process (std::terminate), as one leaving
// a std::thread's function does, rather than unwind through GLib's frames or be lost.

struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;

// The main queue.
ZR_EXPORT dispatch_queue_t dispatch_get_main_queue() noexcept;

// Queues the task on the queue and returns at once, also on the main thread: the task
// never runs inside this call. Without memory to queue it, the task is dropped.
ZR_EXPORT void dispatch_async(dispatch_queue_t queue, std::function<void()> block) noexcept;

// Whether the calling thread is the main thread (the process's initial thread).
ZR_EXPORT bool dispatch_is_main_thread() noexcept;

// Runs the task on the main thread and waits until it has finished. On the main thread
// it runs at once. Elsewhere it is queued behind the tasks already on the main queue;
// when it has not started within the timeout it is withdrawn (it will never run) and
// the result is false, as it is when there is no memory to queue it. A task that has
// started is always waited for. True once it has run.
ZR_EXPORT bool dispatch_sync_main_with_timeout(const std::function<void()>& block,
                                               std::chrono::milliseconds timeout) noexcept;
// The same without a timeout: waits as long as it takes (and returns at once, the task
// not run, when there is no memory to queue it).
ZR_EXPORT void dispatch_sync_main(const std::function<void()>& block) noexcept;

// Runs the GLib main loop on the main thread until done gives true (checked after each
// iteration, and every few milliseconds, since another thread may make it true) or the
// timeout passes; for programs that run no loop of their own, such
// as command-line tools. Gives whether done became true; false at once off the main
// thread.
ZR_EXPORT bool dispatch_main_run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) noexcept;
