/*
 * Makes the shared application object and guards its weak delegate reference with a mutex.
 */
#include "zrkeel/platform/appkit/NSApplication.h"

std::shared_ptr<NSApplication> NSApplication::sharedApplication() {
  // The pointer is not deleted, so the object outlasts static destruction.
  static const auto* application = new std::shared_ptr<NSApplication>(std::make_shared<NSApplication>());
  return *application;
}

std::shared_ptr<NSObject> NSApplication::delegate() const noexcept {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void NSApplication::setDelegate(const std::shared_ptr<NSObject>& delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}
