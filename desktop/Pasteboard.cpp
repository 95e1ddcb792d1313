#include "zrkeel/Pasteboard.h"

#include <chrono>
#include <mutex>

#include "foundation_interface/ZRFoundation.h"
#include "zrkeel/platform/appkit/NSPasteboard.h"
#include "zrkeel/platform/dispatch/Dispatch.h"

namespace Pasteboard {

void copyToPasteboard(const std::string& receiver) {
  if (!NSString::isWellFormedUTF8(receiver)) return;
  // The task holds its own copy of the text until it has run.
  dispatch_async(dispatch_get_main_queue(), [s = receiver] {
    auto pasteboard = NSPasteboard::generalPasteboard();
    std::lock_guard region(pasteboard->synchronizationLock());
    pasteboard->declareTypes({NSStringPboardType}, nullptr);
    pasteboard->setString(s, NSStringPboardType);
  });
}

std::optional<std::string> stringFromPasteboard() {
  std::optional<std::string> result;
  auto read = [&result] {
    auto pasteboard = NSPasteboard::generalPasteboard();
    std::lock_guard region(pasteboard->synchronizationLock());
    if (auto type = pasteboard->availableTypeFromArray({NSStringPboardType})) {
      result = pasteboard->stringForType(*type);
    }
  };
  if (dispatch_is_main_thread()) {
    dispatch_sync_mainthread(read);
  } else {
    // A main thread that does not run its loop must not hang the caller: the read is
    // withdrawn after the timeout (it has not started, so result is untouched).
    dispatch_sync_main_with_timeout(read, std::chrono::seconds(kMainThreadTimeoutSeconds));
  }
  return result;
}

}  // namespace Pasteboard
