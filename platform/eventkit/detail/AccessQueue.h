#pragma once

// The queue that answers calendar access requests: one thread of the platform's own
// runs its work in order. It runs while something holds it, stores that asked for
// access and work not yet run (platform/detail/ServiceThread.h): it starts with the
// first request and stops once the last store has gone and the last answer has been
// given. Private to the platform layer.

#include <functional>
#include <memory>

#include "platform/detail/ServiceThread.h"

namespace zrkeel::platform::eventkit {

class AccessQueue : public std::enable_shared_from_this<AccessQueue> {
 public:
  // The running queue, started when none runs. Throws std::system_error when no thread
  // can be had.
  static std::shared_ptr<AccessQueue> hold() { return SharedService<AccessQueue>::hold(); }

  AccessQueue();
  ~AccessQueue();
  AccessQueue(const AccessQueue&) = delete;
  AccessQueue& operator=(const AccessQueue&) = delete;

  // Runs the work on the access thread, after the work queued before it; the work holds
  // the queue until it has run. The work must not throw.
  void post(std::function<void()> work);

 private:
  struct State;
  std::shared_ptr<State> state_;
  ServiceThread thread_;  // last: started once the rest is there
};

// Holds the queue for the work and posts it.
void runOnAccessThread(std::function<void()> work);

}  // namespace zrkeel::platform::eventkit
