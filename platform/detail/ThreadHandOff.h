#pragma once

// Marks memory handed from one thread to another through a backend that synchronises
// where the thread sanitizer cannot see it (GLib's futex-based locks and main-context
// queues, for one). handOffFrom on the giving thread before the backend takes the
// pointer, handOffTo on the receiving thread before it reads what the pointer leads to.
// Nothing at all in other builds.
#if defined(__SANITIZE_THREAD__)
#define ZRKEEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZRKEEL_THREAD_SANITIZER 1
#endif
#endif

#if defined(ZRKEEL_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace zrkeel::platform {

inline void handOffFrom(const void* pointer) noexcept {
#if defined(ZRKEEL_THREAD_SANITIZER)
  __tsan_release(const_cast<void*>(pointer));
#else
  (void)pointer;
#endif
}

inline void handOffTo(const void* pointer) noexcept {
#if defined(ZRKEEL_THREAD_SANITIZER)
  __tsan_acquire(const_cast<void*>(pointer));
#else
  (void)pointer;
#endif
}

}  // namespace zrkeel::platform
