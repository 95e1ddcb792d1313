#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/platform/Export.h"

class NSArray;
class NSDictionary;
class NSNumber;
class NSValue;

// One of the platform's objects where any of them may stand (the platform's `id`): a
// number, a text, a dictionary, an array or a geometry value, or nil. This is what
// collections hold, what key-value reading answers and what predicates compare.
//
// A null pointer makes nil, so does the default. Texts are held by value.
class ZR_EXPORT NSAny {
 public:
  NSAny() noexcept = default;
  NSAny(std::nullptr_t) noexcept {}  // NOLINT: nil converts implicitly, as in the platform
  NSAny(std::shared_ptr<NSNumber> number);  // NOLINT
  NSAny(std::shared_ptr<NSDictionary> dictionary);  // NOLINT
  NSAny(std::shared_ptr<NSArray> array);  // NOLINT
  NSAny(std::shared_ptr<NSValue> value);  // NOLINT
  NSAny(NSString string) : object_(std::move(string)) {}  // NOLINT
  NSAny(std::string_view utf8) : object_(NSString(utf8)) {}  // NOLINT
  NSAny(const std::string& utf8) : object_(NSString(utf8)) {}  // NOLINT
  NSAny(const char* utf8) : NSAny(utf8 ? NSAny(std::string_view(utf8)) : NSAny()) {}  // NOLINT

  bool isNil() const noexcept { return object_.index() == 0; }
  explicit operator bool() const noexcept { return !isNil(); }

  // The object as that class, or null (nullptr) when it is another kind or nil.
  std::shared_ptr<NSNumber> asNumber() const noexcept;
  const NSString* asString() const noexcept { return std::get_if<NSString>(&object_); }
  std::shared_ptr<NSDictionary> asDictionary() const noexcept;
  std::shared_ptr<NSArray> asArray() const noexcept;
  std::shared_ptr<NSValue> asValue() const noexcept;

  // The platform's isEqual: numbers by their values (NSNumber::compare), texts by their
  // characters, dictionaries and arrays by their contents, geometry values by kind and
  // value; nil equals only nil, and objects of different kinds are unequal.
  bool isEqual(const NSAny& other) const noexcept;

 private:
  std::variant<std::monostate, std::shared_ptr<NSNumber>, NSString, std::shared_ptr<NSDictionary>,
               std::shared_ptr<NSArray>, std::shared_ptr<NSValue>>
      object_;
};
