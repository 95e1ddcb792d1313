#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

// Processes that outlive their parent (a clipboard owner, XWayland, wl-copy's server)
// are reparented to the nearest subreaper; this machine's pid 1 reaps nothing, so the
// test process takes that part and ends and reaps them itself.
namespace zrkeel::testing {

// Makes this process the subreaper of its descendants (idempotent).
void becomeSubreaper();

// This process's children that it did not start through startChild: the orphans it
// adopted.
std::vector<pid_t> adoptedChildren();

// Whether the process is gone or a zombie (kill -0 still succeeds for a zombie).
bool processEnded(pid_t pid);

// Waits (bounded) until the process has ended; false when it still runs.
bool waitForProcessEnd(pid_t pid, std::chrono::milliseconds timeout);

// Ends every adopted child: SIGTERM, SIGKILL for those still running after the grace
// time, and reaps them all.
void endAdoptedChildren(std::chrono::milliseconds grace);

// Polls the condition every few milliseconds until it holds or the timeout passes.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout);

}  // namespace zrkeel::testing

#include <thread>

template <typename Condition>
bool zrkeel::testing::waitUntil(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
