#include "platform/eventkit/detail/EdsBoundedCall.h"

#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::eventkit {
namespace {

// How long a cancelled call may take to come back before it is left behind.
constexpr std::chrono::milliseconds kCancelledCallGrace{2000};

// A timer on the context that sets the flag when it elapses.
GAttachedSourcePtr raiseAfter(std::chrono::milliseconds after, bool* flag, GMainContext* context) {
  GAttachedSourcePtr timer(g_timeout_source_new(static_cast<guint>(after.count())));
  g_source_set_callback(
      timer.get(),
      [](gpointer raised) -> gboolean {
        *static_cast<bool*>(raised) = true;
        return G_SOURCE_REMOVE;
      },
      flag, nullptr);
  g_source_attach(timer.get(), context);
  return timer;
}

}  // namespace

bool runBounded(std::chrono::milliseconds bound,
                const std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>& start,
                const std::function<void(GObject*, GAsyncResult*)>& finish) {
  struct Call {
    const std::function<void(GObject*, GAsyncResult*)>* finish;
    bool done = false;
  };
  // On the heap: a call that never comes back is left with it, never to be dispatched
  // (nothing iterates its context once this returns).
  auto* call = new Call{&finish};
  GMainContextPtr context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  bool expired = false;
  GAttachedSourcePtr timer = raiseAfter(bound, &expired, context.get());
  start(
      cancellable.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Call*>(data);
        (*c->finish)(source, result);
        c->done = true;
      },
      call);
  while (!call->done && !expired) g_main_context_iteration(context.get(), TRUE);
  bool inTime = call->done;
  if (!call->done) {
    g_cancellable_cancel(cancellable.get());
    bool graceOver = false;
    GAttachedSourcePtr grace = raiseAfter(kCancelledCallGrace, &graceOver, context.get());
    while (!call->done && !graceOver) g_main_context_iteration(context.get(), TRUE);
  }
  timer.reset();
  g_main_context_pop_thread_default(context.get());
  if (call->done) delete call;
  return inTime;
}


}  // namespace zrkeel::platform::eventkit
