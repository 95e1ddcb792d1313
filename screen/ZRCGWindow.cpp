/*
 * Lists windows as shared objects, one built from each dictionary that CGWindowListCopyWindowInfo
 * returns, in the same order. The listing of everything and the listing for one process both go
 * through windowInformationWithOption, and the latter then narrows the result with a predicate. A
 * null or empty system list gives an empty vector.
 */
#include "zrkeel/ZRCGWindow.h"

#include "platform/detail/Boundary.h"
#include "zrkeel/platform/foundation/NSArray.h"
#include "zrkeel/platform/foundation/NSPredicate.h"

std::vector<std::shared_ptr<ZRWindowInformation>> ZRCGWindow::windowInformationWithOption(
    CGWindowListOption option, CGWindowID relativeToWindow) noexcept {
  return zrkeel::platform::guarded([&]() -> std::vector<std::shared_ptr<ZRWindowInformation>> {
    std::vector<std::shared_ptr<ZRWindowInformation>> array;
    std::shared_ptr<NSArray> list = CGWindowListCopyWindowInfo(option, relativeToWindow);
    if (list && list->count() > 0) {
      array.reserve(list->count());
      for (const NSAny& entry : *list) array.push_back(std::make_shared<ZRWindowInformationImpl>(entry.asDictionary()));
    }
    return array;
  });
}

std::vector<std::shared_ptr<ZRWindowInformation>> ZRCGWindow::windowInformation() noexcept {
  return windowInformationWithOption(kCGWindowListOptionAll, kCGNullWindowID);
}

std::vector<std::shared_ptr<ZRWindowInformation>> ZRCGWindow::windowInformationForPID(
    const std::shared_ptr<NSNumber>& pid, std::int64_t belowWindow) noexcept {
  return zrkeel::platform::guarded([&]() -> std::vector<std::shared_ptr<ZRWindowInformation>> {
    // The casts keep the low 32 bits of the window number, so 4294967301 would select window 5.
    auto windows = windowInformationWithOption(kCGWindowListOptionOnScreenBelowWindow,
                                               static_cast<CGWindowID>(static_cast<std::uint64_t>(belowWindow)));
    auto filter =
        NSPredicate::predicateWithFormat("(isOnscreen == YES) && (pid == %@) && (windowAlpha > 0)", {NSAny(pid)});
    // Without a predicate the answer is empty, never the unfiltered windows, which may belong to
    // other processes.
    if (!filter) return {};
    return filteredArrayUsingPredicate(windows, *filter);
  });
}
