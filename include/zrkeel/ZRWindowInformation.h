#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/foundation/NSDictionary.h"
#include "zrkeel/platform/foundation/NSKeyValueCoding.h"
#include "zrkeel/platform/foundation/NSNumber.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// One window of the system window list, read-only.
//
// Key-value reading (valueForKey, as predicates use it) answers each operation by its
// name: "isOnscreen" (a Boolean NSNumber), "windowFrame" (an NSValue holding the
// rectangle), "pid", "windowAlpha", "windowLevel", "windowNumber" (the numbers the
// operations return) and "windowName" (an NSString); nil for any other key. It calls the
// operations themselves, so a record is judged by what its operations answer.
class ZR_EXPORT ZRWindowInformation : public NSObject, public NSKeyValueCoding {
 public:
  ~ZRWindowInformation() override;

  virtual bool isOnscreen() const = 0;
  virtual CGRect windowFrame() const = 0;
  virtual std::shared_ptr<NSNumber> pid() const = 0;
  virtual std::shared_ptr<NSNumber> windowAlpha() const = 0;
  virtual std::shared_ptr<NSNumber> windowLevel() const = 0;
  virtual std::shared_ptr<NSNumber> windowNumber() const = 0;
  virtual std::string windowName() const = 0;

  // Without memory for the value, nil. The operations it calls are the record's: a
  // subclass's that throws ends the process (std::terminate).
  NSAny valueForKey(const std::string& key) const noexcept override;

 protected:
  ZRWindowInformation() = default;
};

// A window-list entry (a dictionary with the keys of platform/coregraphics/CGWindow.h)
// presented as a ZRWindowInformation. Nothing is cached: every operation reads the
// dictionary anew and answers what it stores, the same number object included. A missing
// key gives the operation's default, and so does a value of the wrong kind (a text where
// a number belongs, say), since it cannot be answered as the operation's type:
//
//   isOnscreen    kCGWindowIsOnscreen  the number's boolValue      false
//   windowFrame   kCGWindowBounds      CGRectMakeWithDictionary-   NSZeroRect, also when the
//                                      Representation              conversion fails
//   pid           kCGWindowOwnerPID    the number                  a new number 0 (numberWithInt)
//   windowAlpha   kCGWindowAlpha       the number                  a new number 0
//   windowLevel   kCGWindowLayer       the number                  a new number 0
//   windowNumber  kCGWindowNumber      the number                  a new number 0
//   windowName    kCGWindowName        the text, in UTF-8          "<No Name>"
//
// Key-value reading also answers "dictionary". Nothing throws: without memory for a new
// number 0 the answer is absent, and for the name's text empty.
class ZR_EXPORT ZRWindowInformationImpl : public ZRWindowInformation {
 public:
  // initWithDictionary:. An absent dictionary is accepted: every operation then answers
  // its default.
  explicit ZRWindowInformationImpl(std::shared_ptr<NSDictionary> dictionary) noexcept;
  ZRWindowInformationImpl() = delete;

  const std::shared_ptr<NSDictionary>& dictionary() const noexcept { return dictionary_; }

  bool isOnscreen() const noexcept override;
  CGRect windowFrame() const noexcept override;
  std::shared_ptr<NSNumber> pid() const noexcept override;
  std::shared_ptr<NSNumber> windowAlpha() const noexcept override;
  std::shared_ptr<NSNumber> windowLevel() const noexcept override;
  std::shared_ptr<NSNumber> windowNumber() const noexcept override;
  std::string windowName() const noexcept override;

  NSAny valueForKey(const std::string& key) const noexcept override;

 private:
  std::shared_ptr<NSNumber> numberForKey(const std::string& key) const noexcept;
  std::shared_ptr<NSNumber> numberOrZero(const std::string& key) const noexcept;

  const std::shared_ptr<NSDictionary> dictionary_;
};
