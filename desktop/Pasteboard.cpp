#include "zrkeel/Pasteboard.h"

#include <chrono>
#include <mutex>

#include "foundation_interface/ZRFoundation.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/appkit/NSPasteboard.h"
#include "zrkeel/platform/dispatch/Dispatch.h"

namespace Pasteboard {

void copyToPasteboard(const std::string& receiver) noexcept {
  if (!NSString::isWellFormedUTF8(receiver)) return;
  // Without memory for the task nothing is queued; a copy that fails on the way copies
  // nothing.
  zrkeel::platform::guarded([&] {
    // The task holds its own copy of the text until it has run.
    dispatch_async(dispatch_get_main_queue(), [s = receiver] {
      zrkeel::platform::guarded([&s] {
        auto pasteboard = NSPasteboard::generalPasteboard();
        std::lock_guard region(pasteboard->synchronizationLock());
        pasteboard->declareTypes({NSStringPboardType}, nullptr);
        pasteboard->setString(s, NSStringPboardType);
      });
    });
  });
}

std::optional<std::string> stringFromPasteboard() noexcept {
  std::optional<std::string> result;
  auto read = [&result] {
    zrkeel::platform::guarded([&result] {
      auto pasteboard = NSPasteboard::generalPasteboard();
      std::lock_guard region(pasteboard->synchronizationLock());
      if (auto type = pasteboard->availableTypeFromArray({NSStringPboardType})) {
        result = pasteboard->stringForType(*type);
      }
    });
  };
  zrkeel::platform::guarded([&] {
    if (dispatch_is_main_thread()) {
      dispatch_sync_mainthread(read);
    } else {
      // A main thread that does not run its loop must not hang the caller: the read is
      // withdrawn after the timeout (it has not started, so result is untouched).
      dispatch_sync_main_with_timeout(read, std::chrono::seconds(kMainThreadTimeoutSeconds));
    }
  });
  return result;
}

}  // namespace Pasteboard
