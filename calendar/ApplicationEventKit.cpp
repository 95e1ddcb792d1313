/*
 * Hands out the application's delegate as a ZRApplicationEventKit, or null when the receiver or
 * delegate is missing or of another type, and forwards the global ZREventStoreChanged name.
 */
#include "zrkeel/ApplicationEventKit.h"

ZRApplicationEventKit::~ZRApplicationEventKit() = default;

namespace ApplicationEventKit {

std::shared_ptr<ZRApplicationEventKit> eventKitAppDelegate(const std::shared_ptr<NSApplication>& receiver) noexcept {
  if (!receiver) return nullptr;
  std::shared_ptr<NSObject> delegate = receiver->delegate();
  if (!delegate) return nullptr;
  return std::dynamic_pointer_cast<ZRApplicationEventKit>(delegate);
}

const NSNotificationName& ZREventStoreChanged() noexcept { return ::ZREventStoreChanged(); }

}  // namespace ApplicationEventKit
