#include "platform/eventkit/detail/EdsBoundedCall.h"

namespace zrkeel::platform::eventkit {
namespace {

// How long a cancelled call may take to come back before it is left behind.
constexpr std::chrono::milliseconds kCancelledCallGrace{2000};

// A timer on the context that sets the flag when it elapses.
GSource* raiseAfter(std::chrono::milliseconds after, bool* flag, GMainContext* context) {
  GSource* timer = g_timeout_source_new(static_cast<guint>(after.count()));
  g_source_set_callback(
      timer,
      [](gpointer raised) -> gboolean {
        *static_cast<bool*>(raised) = true;
        return G_SOURCE_REMOVE;
      },
      flag, nullptr);
  g_source_attach(timer, context);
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
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  bool expired = false;
  GSource* timer = raiseAfter(bound, &expired, context);
  start(
      cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Call*>(data);
        (*c->finish)(source, result);
        c->done = true;
      },
      call);
  while (!call->done && !expired) g_main_context_iteration(context, TRUE);
  bool inTime = call->done;
  if (!call->done) {
    g_cancellable_cancel(cancellable);
    bool graceOver = false;
    GSource* grace = raiseAfter(kCancelledCallGrace, &graceOver, context);
    while (!call->done && !graceOver) g_main_context_iteration(context, TRUE);
    g_source_destroy(grace);
    g_source_unref(grace);
  }
  g_source_destroy(timer);
  g_source_unref(timer);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  g_object_unref(cancellable);
  if (call->done) delete call;
  return inTime;
}


}  // namespace zrkeel::platform::eventkit
