#pragma once

// The queue that answers calendar access requests: one thread of the platform's own
// runs its work in order. It starts on first use and lives as long as the process.

#include <functional>

namespace zrkeel::platform::eventkit {

// Runs the work on the access thread, after the work queued before it.
void runOnAccessThread(std::function<void()> work);

}  // namespace zrkeel::platform::eventkit
