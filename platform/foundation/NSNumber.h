#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/Export.h"

// The order of two values.
enum NSComparisonResult : NSInteger {
  NSOrderedAscending = -1,
  NSOrderedSame = 0,
  NSOrderedDescending = 1,
};

// An immutable number: a Boolean, a signed or an unsigned 64-bit integer, or a double,
// whichever it was made from.
//
// Reading it as another type converts: integers to a narrower integer type keep their low
// bits (as C++ conversions do); doubles to an integer type are truncated towards zero and
// held at the type's limits, and NaN reads as 0. Numbers compare by their exact values
// whatever they were made from: 3, 3u and 3.0 are equal, true equals 1, and 2^53 + 1 is
// greater than the double 2^53.
class ZR_EXPORT NSNumber : public NSObject {
 public:
  enum class Kind { Bool, Signed, Unsigned, Double };

  NSNumber() = delete;

  static std::shared_ptr<NSNumber> numberWithBool(bool value);
  static std::shared_ptr<NSNumber> numberWithInt(int value);
  static std::shared_ptr<NSNumber> numberWithUnsignedInt(unsigned int value);
  static std::shared_ptr<NSNumber> numberWithInteger(NSInteger value);
  static std::shared_ptr<NSNumber> numberWithUnsignedInteger(NSUInteger value);
  static std::shared_ptr<NSNumber> numberWithLongLong(long long value);
  static std::shared_ptr<NSNumber> numberWithUnsignedLongLong(unsigned long long value);
  static std::shared_ptr<NSNumber> numberWithFloat(float value);
  static std::shared_ptr<NSNumber> numberWithDouble(double value);

  Kind kind() const noexcept { return kind_; }

  // Whether the value is not zero (NaN is not zero).
  bool boolValue() const noexcept;
  int intValue() const noexcept;
  unsigned int unsignedIntValue() const noexcept;
  NSInteger integerValue() const noexcept;
  NSUInteger unsignedIntegerValue() const noexcept;
  long long longLongValue() const noexcept;
  unsigned long long unsignedLongLongValue() const noexcept;
  float floatValue() const noexcept;
  double doubleValue() const noexcept;

  // Integers in decimal, a Boolean as 1 or 0, a double in the shortest form that reads
  // back exactly (0.5, 1e+20, inf, nan).
  std::string stringValue() const;

  // The order of the exact values; NaN is equal to NaN and less than every other value.
  NSComparisonResult compare(const NSNumber& other) const noexcept;
  bool isEqualToNumber(const NSNumber& other) const noexcept { return compare(other) == NSOrderedSame; }

 private:
  NSNumber(Kind kind, std::int64_t s, std::uint64_t u, double d) : kind_(kind), signed_(s), unsigned_(u), double_(d) {}

  Kind kind_;
  std::int64_t signed_ = 0;     // Bool and Signed
  std::uint64_t unsigned_ = 0;  // Unsigned
  double double_ = 0.0;         // Double
};
