/*
 * Builds lists that hold no nil and reads them without failing on a bad index.
 */
#include "zrkeel/platform/foundation/NSArray.h"

#include <algorithm>

namespace {

// objectAtIndex returns a reference, so the nil it gives past the end must outlive the call.
const NSAny kNil;

}  // namespace

NSArray::NSArray(std::vector<NSAny> objects) : objects_(std::move(objects)) {
  std::erase_if(objects_, [](const NSAny& object) { return object.isNil(); });
}

std::shared_ptr<NSArray> NSArray::array() { return std::make_shared<NSArray>(); }

std::shared_ptr<NSArray> NSArray::arrayWithObjects(std::vector<NSAny> objects) {
  return std::make_shared<NSArray>(std::move(objects));
}

const NSAny& NSArray::objectAtIndex(NSUInteger index) const noexcept {
  return index < objects_.size() ? objects_[index] : kNil;
}

// The four-iterator std::equal also compares lengths, so a shorter array is never read past its
// end.
bool NSArray::isEqualToArray(const NSArray& other) const noexcept {
  return std::equal(objects_.begin(), objects_.end(), other.objects_.begin(), other.objects_.end(),
                    [](const NSAny& a, const NSAny& b) { return a.isEqual(b); });
}
