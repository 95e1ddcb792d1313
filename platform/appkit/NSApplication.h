#pragma once

#include <memory>
#include <mutex>

#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"

// The application object: one per process, with a delegate that the application sets.
// Like the platform's, the application does not own its delegate: it keeps a weak
// reference, and the delegate reads as absent once its last owner lets it go.
// Thread-safe.
class ZR_EXPORT NSApplication : public NSObject {
 public:
  NSApplication() = default;

  // The process's application object, made on first use.
  static std::shared_ptr<NSApplication> sharedApplication();

  std::shared_ptr<NSObject> delegate() const noexcept;
  void setDelegate(const std::shared_ptr<NSObject>& delegate);

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<NSObject> delegate_;
};
