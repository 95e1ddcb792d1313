#pragma once

// An asynchronous GLib call (an EDS client's, here) waited for on the calling thread,
// within a bound. Private to the platform layer.

#include <gio/gio.h>

#include <chrono>
#include <functional>

namespace zrkeel::platform::eventkit {

// Runs the call to its end on the calling thread, on a main context of its own (nothing
// else waiting on the thread's usual context runs meanwhile, so any thread may wait,
// the watching thread too), and cancels it at the bound. start begins the call with the
// cancellable, callback and data given; finish runs on this thread before this returns,
// or never (a call that does not come back within two seconds of its cancelling is left
// behind). False when the call did not finish in time.
bool runBounded(std::chrono::milliseconds bound,
                const std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>& start,
                const std::function<void(GObject*, GAsyncResult*)>& finish);

}  // namespace zrkeel::platform::eventkit
