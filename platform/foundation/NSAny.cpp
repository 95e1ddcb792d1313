/*
 * Wraps the platform's object kinds in one variant, hands them back by kind and compares them. The
 * constructors turn a null pointer into nil, and isEqual builds on that: it matches the kinds
 * first, then dereferences both sides.
 */
#include "zrkeel/platform/foundation/NSAny.h"

#include "zrkeel/platform/foundation/NSArray.h"
#include "zrkeel/platform/foundation/NSDictionary.h"
#include "zrkeel/platform/foundation/NSNumber.h"
#include "zrkeel/platform/foundation/NSValue.h"

namespace {

template <typename Variant, typename T>
void assignUnlessNull(Variant& object, std::shared_ptr<T> pointer) {
  // Assigning a null pointer would select that kind's alternative, and isNil(), which looks at the
  // index, would answer false.
  if (pointer) object = std::move(pointer);
}

template <typename T, typename Variant>
std::shared_ptr<T> pointerOf(const Variant& object) noexcept {
  const auto* p = std::get_if<std::shared_ptr<T>>(&object);
  // Gives a shared owner, so the object outlives this NSAny if the caller keeps it.
  return p ? *p : nullptr;
}

}  // namespace

NSAny::NSAny(std::shared_ptr<NSNumber> number) { assignUnlessNull(object_, std::move(number)); }
NSAny::NSAny(std::shared_ptr<NSDictionary> dictionary) { assignUnlessNull(object_, std::move(dictionary)); }
NSAny::NSAny(std::shared_ptr<NSArray> array) { assignUnlessNull(object_, std::move(array)); }
NSAny::NSAny(std::shared_ptr<NSValue> value) { assignUnlessNull(object_, std::move(value)); }

std::shared_ptr<NSNumber> NSAny::asNumber() const noexcept { return pointerOf<NSNumber>(object_); }
std::shared_ptr<NSDictionary> NSAny::asDictionary() const noexcept { return pointerOf<NSDictionary>(object_); }
std::shared_ptr<NSArray> NSAny::asArray() const noexcept { return pointerOf<NSArray>(object_); }
std::shared_ptr<NSValue> NSAny::asValue() const noexcept { return pointerOf<NSValue>(object_); }

bool NSAny::isEqual(const NSAny& other) const noexcept {
  // From here both sides hold the same kind, so whatever this side answers, the other does too.
  if (object_.index() != other.object_.index()) return false;
  if (auto n = asNumber()) return n->isEqualToNumber(*other.asNumber());
  if (auto s = asString()) return *s == *other.asString();
  // The same dictionary on both sides is equal without comparing its contents; arrays below are
  // treated alike.
  if (auto d = asDictionary()) return d == other.asDictionary() || d->isEqualToDictionary(*other.asDictionary());
  if (auto a = asArray()) return a == other.asArray() || a->isEqualToArray(*other.asArray());
  if (auto v = asValue()) return *v == *other.asValue();
  return true;  // both nil
}
