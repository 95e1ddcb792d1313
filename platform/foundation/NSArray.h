#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "zrkeel/platform/foundation/NSAny.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/Export.h"

// An immutable ordered list of objects. It holds no nil: nil elements are left out when
// the array is made.
class ZR_EXPORT NSArray : public NSObject {
 public:
  NSArray() = default;
  explicit NSArray(std::vector<NSAny> objects);
  NSArray(std::initializer_list<NSAny> objects) : NSArray(std::vector<NSAny>(objects)) {}

  static std::shared_ptr<NSArray> array();
  static std::shared_ptr<NSArray> arrayWithObjects(std::vector<NSAny> objects);

  NSUInteger count() const noexcept { return objects_.size(); }
  // The object at the index, or nil past the end.
  const NSAny& objectAtIndex(NSUInteger index) const noexcept;
  const std::vector<NSAny>& objects() const noexcept { return objects_; }
  std::vector<NSAny>::const_iterator begin() const noexcept { return objects_.begin(); }
  std::vector<NSAny>::const_iterator end() const noexcept { return objects_.end(); }

  // Equal lengths with equal objects in the same places (NSAny::isEqual).
  bool isEqualToArray(const NSArray& other) const noexcept;

 private:
  std::vector<NSAny> objects_;
};
