/*
 * Answers questions about one window, either by key string or by typed accessor, out of a
 * dictionary with Core Graphics window keys. The base class turns a key into a call of the
 * matching accessor and boxes plain results as objects. The Impl class supplies those accessors by
 * looking into its dictionary on each call, with a default in place of what is absent.
 */
#include "zrkeel/ZRWindowInformation.h"

#include "platform/detail/Boundary.h"
#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"
#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "zrkeel/platform/foundation/NSValue.h"

using zrkeel::platform::guarded;

ZRWindowInformation::~ZRWindowInformation() = default;

NSAny ZRWindowInformation::valueForKey(const std::string& key) const noexcept {
  // The record's own operations run outside the guards: a subclass's are its code.
  if (key == "isOnscreen") {
    // Only the boxing is guarded: it allocates, and an exception leaving this noexcept method
    // would end the process.
    const bool onscreen = isOnscreen();
    return guarded([&] { return NSAny(NSNumber::numberWithBool(onscreen)); });
  }
  if (key == "windowFrame") {
    const CGRect frame = windowFrame();
    return guarded([&] { return NSAny(NSValue::valueWithRect(frame)); });
  }
  if (key == "pid") return pid();
  if (key == "windowAlpha") return windowAlpha();
  if (key == "windowLevel") return windowLevel();
  if (key == "windowNumber") return windowNumber();
  if (key == "windowName") {
    const std::string name = windowName();
    return guarded([&] { return NSAny(NSString(name)); });
  }
  // An unknown key gives an empty value, not an error.
  return {};
}

ZRWindowInformationImpl::ZRWindowInformationImpl(std::shared_ptr<NSDictionary> dictionary) noexcept
    : dictionary_(std::move(dictionary)) {}

NSAny ZRWindowInformationImpl::valueForKey(const std::string& key) const noexcept {
  if (key == "dictionary") return dictionary_;
  return ZRWindowInformation::valueForKey(key);
}

std::shared_ptr<NSNumber> ZRWindowInformationImpl::numberForKey(const std::string& key) const noexcept {
  // Without a dictionary each key counts as absent, so the accessors built on this fall back to
  // their defaults.
  if (!dictionary_) return nullptr;
  return dictionary_->objectForKey(key).asNumber();
}

// The default numbers are new objects; without memory for one, absent.
std::shared_ptr<NSNumber> ZRWindowInformationImpl::numberOrZero(const std::string& key) const noexcept {
  auto number = numberForKey(key);
  // Absent and zero look alike to the caller: a window without kCGWindowAlpha reports alpha 0, as
  // a fully transparent one does.
  return number ? number : guarded([] { return NSNumber::numberWithInt(0); });
}

bool ZRWindowInformationImpl::isOnscreen() const noexcept {
  auto onscreen = numberForKey(kCGWindowIsOnscreen);
  return onscreen ? onscreen->boolValue() : false;
}

CGRect ZRWindowInformationImpl::windowFrame() const noexcept {
  if (!dictionary_) return NSZeroRect;
  return guarded([&] {
    CGRect frame = NSZeroRect;
    // Bounds that cannot be converted give the zero rectangle, never a partly filled frame.
    if (!CGRectMakeWithDictionaryRepresentation(dictionary_->objectForKey(kCGWindowBounds).asDictionary(), &frame))
      return NSZeroRect;
    return frame;
  });
}

std::shared_ptr<NSNumber> ZRWindowInformationImpl::pid() const noexcept { return numberOrZero(kCGWindowOwnerPID); }

std::shared_ptr<NSNumber> ZRWindowInformationImpl::windowAlpha() const noexcept { return numberOrZero(kCGWindowAlpha); }

std::shared_ptr<NSNumber> ZRWindowInformationImpl::windowLevel() const noexcept { return numberOrZero(kCGWindowLayer); }

std::shared_ptr<NSNumber> ZRWindowInformationImpl::windowNumber() const noexcept {
  return numberOrZero(kCGWindowNumber);
}

std::string ZRWindowInformationImpl::windowName() const noexcept {
  return guarded([&] {
    const NSString* name = dictionary_ ? dictionary_->objectForKey(kCGWindowName).asString() : nullptr;
    // The pointer is tested, not the text, so a name that is present but empty is returned empty.
    return name ? name->UTF8String() : std::string("<No Name>");
  });
}
