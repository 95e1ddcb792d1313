#include "zrkeel/ZRWindowInformation.h"

#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"
#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "zrkeel/platform/foundation/NSValue.h"

ZRWindowInformation::~ZRWindowInformation() = default;

NSAny ZRWindowInformation::valueForKey(const std::string& key) const {
  if (key == "isOnscreen") return NSNumber::numberWithBool(isOnscreen());
  if (key == "windowFrame") return NSValue::valueWithRect(windowFrame());
  if (key == "pid") return pid();
  if (key == "windowAlpha") return windowAlpha();
  if (key == "windowLevel") return windowLevel();
  if (key == "windowNumber") return windowNumber();
  if (key == "windowName") return NSString(windowName());
  return {};
}

ZRWindowInformationImpl::ZRWindowInformationImpl(std::shared_ptr<NSDictionary> dictionary)
    : dictionary_(std::move(dictionary)) {}

NSAny ZRWindowInformationImpl::valueForKey(const std::string& key) const {
  if (key == "dictionary") return dictionary_;
  return ZRWindowInformation::valueForKey(key);
}

std::shared_ptr<NSNumber> ZRWindowInformationImpl::numberForKey(const std::string& key) const {
  if (!dictionary_) return nullptr;
  return dictionary_->objectForKey(key).asNumber();
}

bool ZRWindowInformationImpl::isOnscreen() const {
  auto onscreen = numberForKey(kCGWindowIsOnscreen);
  return onscreen ? onscreen->boolValue() : false;
}

CGRect ZRWindowInformationImpl::windowFrame() const {
  if (!dictionary_) return NSZeroRect;
  CGRect frame = NSZeroRect;
  if (!CGRectMakeWithDictionaryRepresentation(dictionary_->objectForKey(kCGWindowBounds).asDictionary(), &frame))
    return NSZeroRect;
  return frame;
}

std::shared_ptr<NSNumber> ZRWindowInformationImpl::pid() const {
  auto pid = numberForKey(kCGWindowOwnerPID);
  return pid ? pid : NSNumber::numberWithInt(0);
}

std::shared_ptr<NSNumber> ZRWindowInformationImpl::windowAlpha() const {
  auto alpha = numberForKey(kCGWindowAlpha);
  return alpha ? alpha : NSNumber::numberWithInt(0);
}

std::shared_ptr<NSNumber> ZRWindowInformationImpl::windowLevel() const {
  auto level = numberForKey(kCGWindowLayer);
  return level ? level : NSNumber::numberWithInt(0);
}

std::shared_ptr<NSNumber> ZRWindowInformationImpl::windowNumber() const {
  auto number = numberForKey(kCGWindowNumber);
  return number ? number : NSNumber::numberWithInt(0);
}

std::string ZRWindowInformationImpl::windowName() const {
  const NSString* name = dictionary_ ? dictionary_->objectForKey(kCGWindowName).asString() : nullptr;
  return name ? name->UTF8String() : "<No Name>";
}
