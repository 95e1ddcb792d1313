#pragma once

#include <map>
#include <memory>
#include <string>

#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"

using NSNotificationName = std::string;
using NSNotificationUserInfo = std::map<std::string, std::string>;

// What a notification center delivers: a name, the object that sent it (absent allowed)
// and optional user information. Immutable.
class ZR_EXPORT NSNotification : public NSObject {
 public:
  NSNotification(NSNotificationName name, std::shared_ptr<NSObject> object,
                 std::shared_ptr<const NSNotificationUserInfo> userInfo = nullptr);
  NSNotification() = delete;

  const NSNotificationName& name() const noexcept { return name_; }
  const std::shared_ptr<NSObject>& object() const noexcept { return object_; }
  const std::shared_ptr<const NSNotificationUserInfo>& userInfo() const noexcept { return userInfo_; }

 private:
  NSNotificationName name_;
  std::shared_ptr<NSObject> object_;
  std::shared_ptr<const NSNotificationUserInfo> userInfo_;
};
