/*
 * Builds immutable numbers in one of four kinds, reads them back as other C++ types, prints them
 * and orders them. The factories funnel into a private constructor that fills the one field the
 * kind uses and zeroes the others, so the readers switch on the kind first. Conversions from a
 * double go through a saturating helper, while conversions between integers are plain casts.
 * Comparison avoids the lossy conversions and works on 128-bit integers and exact doubles.
 */
#include "zrkeel/platform/foundation/NSNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

__extension__ typedef __int128 Wide;  // holds every signed and unsigned 64-bit value

// A double as an integer type: truncated towards zero, held at the limits, NaN as 0.
template <typename T>
T saturated(double value) noexcept {
  // NaN has to go first: both limit tests below are false for it, and casting NaN to an integer is
  // undefined.
  if (std::isnan(value)) return 0;
  constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
  // 2^bits (or 2^(bits-1)) is exact as a double; the largest T is not always.
  constexpr double high = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
  // For unsigned types low is 0, so -3.0 reads as 0.
  if (value <= low) return std::numeric_limits<T>::min();
  // For long long, 2^63 - 1 already rounds up to 2^63 as a double and adding 1.0 leaves it there,
  // so 2^63 is held at the maximum instead of reaching the cast.
  if (value >= high) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Widening first keeps signs apart: as unsigned 64-bit values, -1 and 2^64 - 1 would look the
// same.
NSComparisonResult order(Wide a, Wide b) noexcept {
  return a < b ? NSOrderedAscending : (a > b ? NSOrderedDescending : NSOrderedSame);
}

NSComparisonResult reversed(NSComparisonResult r) noexcept { return static_cast<NSComparisonResult>(-r); }

// A double against an integer, exactly.
NSComparisonResult compareDoubleWithInteger(double d, Wide i) noexcept {
  if (std::isnan(d)) return NSOrderedAscending;
  // Every 64-bit integer lies in [-2^63, 2^64).
  if (d >= 18446744073709551616.0) return NSOrderedDescending;
  // Together with the upper bound this keeps infinities and values such as 1e300 away from the
  // cast to Wide, where they would be undefined.
  if (d < -9223372036854775808.0) return NSOrderedAscending;
  double whole = std::trunc(d);
  auto r = order(static_cast<Wide>(whole), i);
  // Differing whole parts settle the order. For 3.5 against 3 they tie and the fraction 0.5 gives
  // descending; for -3.5 against -3 the fraction is -0.5 and gives ascending.
  if (r != NSOrderedSame) return r;
  double fraction = d - whole;  // exact
  return fraction > 0 ? NSOrderedDescending : (fraction < 0 ? NSOrderedAscending : NSOrderedSame);
}

}  // namespace

// Uses new because std::make_shared cannot reach the private constructor. A Boolean is kept as 1
// or 0 in signed_, so it shares the integer paths of Signed.
std::shared_ptr<NSNumber> NSNumber::numberWithBool(bool value) {
  return std::shared_ptr<NSNumber>(new NSNumber(Kind::Bool, value ? 1 : 0, 0, 0.0));
}
std::shared_ptr<NSNumber> NSNumber::numberWithInt(int value) { return numberWithLongLong(value); }
std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedInt(unsigned int value) {
  return numberWithUnsignedLongLong(value);
}
std::shared_ptr<NSNumber> NSNumber::numberWithInteger(NSInteger value) { return numberWithLongLong(value); }
std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedInteger(NSUInteger value) {
  return numberWithUnsignedLongLong(value);
}
std::shared_ptr<NSNumber> NSNumber::numberWithLongLong(long long value) {
  return std::shared_ptr<NSNumber>(new NSNumber(Kind::Signed, value, 0, 0.0));
}
std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedLongLong(unsigned long long value) {
  return std::shared_ptr<NSNumber>(new NSNumber(Kind::Unsigned, 0, value, 0.0));
}
// Widening is exact but keeps the float's rounding: 0.1f does not equal the double 0.1.
std::shared_ptr<NSNumber> NSNumber::numberWithFloat(float value) { return numberWithDouble(value); }
std::shared_ptr<NSNumber> NSNumber::numberWithDouble(double value) {
  return std::shared_ptr<NSNumber>(new NSNumber(Kind::Double, 0, 0, value));
}

bool NSNumber::boolValue() const noexcept {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Signed: return signed_ != 0;
    case Kind::Unsigned: return unsigned_ != 0;
    case Kind::Double: return double_ != 0.0 || std::isnan(double_);
  }
  return false;
}

unsigned long long NSNumber::unsignedLongLongValue() const noexcept {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Signed: return static_cast<unsigned long long>(signed_);
    case Kind::Unsigned: return unsigned_;
    case Kind::Double: return saturated<unsigned long long>(double_);
  }
  return 0;
}

long long NSNumber::longLongValue() const noexcept {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Signed: return signed_;
    case Kind::Unsigned: return static_cast<long long>(unsigned_);
    case Kind::Double: return saturated<long long>(double_);
  }
  return 0;
}

// A double goes straight to the int limits. Through longLongValue, 1e10 would lose its high bits
// and read as 1410065408 instead of 2147483647.
int NSNumber::intValue() const noexcept {
  return kind_ == Kind::Double ? saturated<int>(double_) : static_cast<int>(longLongValue());
}
unsigned int NSNumber::unsignedIntValue() const noexcept {
  return kind_ == Kind::Double ? saturated<unsigned int>(double_) : static_cast<unsigned int>(unsignedLongLongValue());
}
NSInteger NSNumber::integerValue() const noexcept { return longLongValue(); }
NSUInteger NSNumber::unsignedIntegerValue() const noexcept { return unsignedLongLongValue(); }

double NSNumber::doubleValue() const noexcept {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Signed: return static_cast<double>(signed_);
    case Kind::Unsigned: return static_cast<double>(unsigned_);
    case Kind::Double: return double_;
  }
  return 0.0;
}
float NSNumber::floatValue() const noexcept { return static_cast<float>(doubleValue()); }

std::string NSNumber::stringValue() const {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Signed: return std::to_string(signed_);
    case Kind::Unsigned: return std::to_string(unsigned_);
    case Kind::Double: {
      if (std::isnan(double_)) return "nan";
      if (std::isinf(double_)) return double_ > 0 ? "inf" : "-inf";
      char buffer[64];
      // The shortest form of a double takes at most 24 characters, so the buffer cannot overflow.
      // No terminator is written, hence the string is built from the end pointer.
      auto result = std::to_chars(buffer, buffer + sizeof buffer, double_);
      return std::string(buffer, result.ptr);
    }
  }
  return {};
}

NSComparisonResult NSNumber::compare(const NSNumber& other) const noexcept {
  // Valid only for kinds other than Double, which the branches below ensure before calling it.
  auto wide = [](const NSNumber& n) -> Wide {
    return n.kind_ == Kind::Unsigned ? static_cast<Wide>(n.unsigned_) : static_cast<Wide>(n.signed_);
  };
  bool thisDouble = kind_ == Kind::Double, otherDouble = other.kind_ == Kind::Double;
  if (thisDouble && otherDouble) {
    double a = double_, b = other.double_;
    // Without this, both < and > would be false for NaN and it would equal every double.
    if (std::isnan(a) || std::isnan(b)) {
      if (std::isnan(a) && std::isnan(b)) return NSOrderedSame;
      return std::isnan(a) ? NSOrderedAscending : NSOrderedDescending;
    }
    return a < b ? NSOrderedAscending : (a > b ? NSOrderedDescending : NSOrderedSame);
  }
  if (thisDouble) return compareDoubleWithInteger(double_, wide(other));
  // The helper takes the double first, so the answer is turned round: for 3 against 3.5 it reports
  // descending and this returns ascending.
  if (otherDouble) return reversed(compareDoubleWithInteger(other.double_, wide(*this)));
  return order(wide(*this), wide(other));
}
