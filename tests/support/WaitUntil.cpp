/*
 * Polls a condition on the calling thread, sleeping between checks, until it holds or time runs
 * out.
 */
#include "tests/support/WaitUntil.h"

#include <thread>

namespace zrkeel::testing {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // Asks once more, as the condition may have come true since the loop's check.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace zrkeel::testing
