#include "zrkeel/Pasteboard.h"

#include <chrono>
#include <mutex>
#include <string>
#include <utility>

#include "foundation_interface/ZRFoundation.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/appkit/NSPasteboard.h"
#include "zrkeel/platform/dispatch/Dispatch.h"

namespace Pasteboard {

namespace {

// The task owns the text until it has run.
void queueCopy(std::string&& text) {
  dispatch_async(dispatch_get_main_queue(), [s = std::move(text)] {
    zrkeel::platform::guarded([&s] {
      auto pasteboard = NSPasteboard::generalPasteboard();
      std::lock_guard region(pasteboard->synchronizationLock());
      pasteboard->declareTypes({NSStringPboardType}, nullptr);
      pasteboard->setString(s, NSStringPboardType);
    });
  });
}

}  // namespace

void copyToPasteboard(const std::string& receiver) noexcept {
  if (!NSString::isWellFormedUTF8(receiver)) return;
  // Without memory for the task or the text's copy nothing is queued; a copy that
  // fails on the way copies nothing.
  zrkeel::platform::guarded([&] { queueCopy(std::string(receiver)); });
}

void copyToPasteboard(std::string&& receiver) noexcept {
  if (!NSString::isWellFormedUTF8(receiver)) return;
  zrkeel::platform::guarded([&] { queueCopy(std::move(receiver)); });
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
