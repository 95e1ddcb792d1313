#pragma once

// The library's one rule for failures at its boundary: no exception leaves an exported
// function.
//
// - A failure inside the library (memory running out, a thread or another system
//   resource refused) gives the function's documented default: guarded() below, around
//   the body of each exported function that can meet one. A guarded call made inside
//   another one that fails makes the outer one fail too, so the caller gets the
//   default of the function it called, never an answer built on a default inside.
// - An exception thrown by the caller's own code that the library runs (a completion
//   handler, an enumeration block, a main-queue task, an observer, an overlay callback,
//   a provider's operation) ends the process through std::terminate, on whatever
//   thread it runs, as one leaving a std::thread's function does: runCallerCode() below.
//   It is neither swallowed nor unwound through the library's or GLib's frames, so a
//   caller's mistake is seen at once and never taken for a library failure.
//
// Private to the library; no backend behind it.

#include <functional>
#include <type_traits>
#include <utility>

namespace zrkeel::platform {
namespace boundary {

// Whether a guarded call on this thread failed since the innermost guard began.
inline thread_local bool failedInside = false;

}  // namespace boundary

// What body gives; when it throws, or a guarded call inside it failed, what fallback
// gives instead, and when that throws too, a value-initialised result (absent, false,
// 0, empty). Without a result, a failing body just ends (and fallback runs).
template <typename Body, typename Fallback>
auto guarded(Body&& body, Fallback&& fallback) noexcept -> std::invoke_result_t<Body&> {
  using Result = std::invoke_result_t<Body&>;
  bool& failed = boundary::failedInside;
  const bool enclosing = std::exchange(failed, false);
  if constexpr (std::is_void_v<Result>) {
    bool failedHere = true;
    try {
      body();
      failedHere = failed;
    } catch (...) {
    }
    if (failedHere) {
      try {
        fallback();
      } catch (...) {
      }
    }
    failed = enclosing || failedHere;
  } else {
    try {
      Result result = body();
      if (!failed) {
        failed = enclosing;
        return result;
      }
    } catch (...) {
    }
    try {
      Result result = fallback();
      failed = true;
      return result;
    } catch (...) {
    }
    failed = true;
    return Result{};
  }
}

template <typename Body>
auto guarded(Body&& body) noexcept -> std::invoke_result_t<Body&> {
  using Result = std::invoke_result_t<Body&>;
  if constexpr (std::is_void_v<Result>) {
    return guarded(std::forward<Body>(body), [] {});
  } else {
    return guarded(std::forward<Body>(body), [] { return Result{}; });
  }
}

// Runs body for what it is worth, for steps after the work the caller asked for is
// done (a notification, bookkeeping): what fails there, guarded calls inside included,
// stays here and does not fail the call around it. Whether it all went well.
template <typename Body>
bool bestEffort(Body&& body) noexcept {
  const bool enclosing = std::exchange(boundary::failedInside, false);
  bool done = false;
  try {
    body();
    done = !boundary::failedInside;
  } catch (...) {
  }
  boundary::failedInside = enclosing;
  return done;
}

// Calls code of the caller's. Whatever it throws ends the process (std::terminate).
// The library calls the caller makes from it are calls of their own: what fails there
// is the caller's to see, not a failure of the library call that runs the code.
template <typename Code, typename... Args>
decltype(auto) runCallerCode(Code&& code, Args&&... args) noexcept {
  struct OwnCalls {
    bool enclosing = std::exchange(boundary::failedInside, false);
    ~OwnCalls() { boundary::failedInside = enclosing; }
  } own;
  return std::invoke(std::forward<Code>(code), std::forward<Args>(args)...);
}

}  // namespace zrkeel::platform
