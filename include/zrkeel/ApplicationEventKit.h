#pragma once

#include <memory>

#include "zrkeel/platform/appkit/NSApplication.h"
#include "zrkeel/platform/foundation/NSNotification.h"
#include "zrkeel/platform/Export.h"
#include "zrkeel/ZREventKit.h"

// What an application delegate adopts to hand out the application's calendar service.
// The delegate is an NSObject that also derives from this interface:
//
//   class AppDelegate : public NSObject, public ZRApplicationEventKit {
//     std::shared_ptr<ZREventKit> eventKit() const override { return service_; }
//     ...
//   };
class ZR_EXPORT ZRApplicationEventKit {
 public:
  virtual ~ZRApplicationEventKit();
  virtual std::shared_ptr<ZREventKit> eventKit() const = 0;
};

namespace ApplicationEventKit {

// The application's delegate when it adopts ZRApplicationEventKit (the very same
// object), else absent. Does not call eventKit.
ZR_EXPORT std::shared_ptr<ZRApplicationEventKit> eventKitAppDelegate(const std::shared_ptr<NSApplication>& receiver) noexcept;

// NSNotification's class-level form of the notification name: the very same value as
// ::ZREventStoreChanged().
ZR_EXPORT const NSNotificationName& ZREventStoreChanged() noexcept;

}  // namespace ApplicationEventKit
