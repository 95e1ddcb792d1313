/*
 * Stores what a notification carries, sharing ownership of the sender so that it stays alive.
 */
#include "zrkeel/platform/foundation/NSNotification.h"

NSNotification::NSNotification(NSNotificationName name, std::shared_ptr<NSObject> object,
                               std::shared_ptr<const NSNotificationUserInfo> userInfo)
    : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}
