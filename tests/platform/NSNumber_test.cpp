/*
 * Checks that a number remembers whether it was made from a bool, a signed or unsigned integer or
 * a floating-point value, and that this kind steers the rest. Reading it as another type wraps
 * integers but saturates doubles, its text is the shortest form, and comparison works on exact
 * values instead of converting both sides to one type.
 */
#include "zrkeel/platform/foundation/NSNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The kind records the family, not the width: int and integer are both Signed, and a float is held
// as Double.
TEST(NSNumber, KeepsTheKindItWasMadeFrom) {
  EXPECT_EQ(NSNumber::numberWithBool(true)->kind(), NSNumber::Kind::Bool);
  EXPECT_EQ(NSNumber::numberWithInt(-3)->kind(), NSNumber::Kind::Signed);
  EXPECT_EQ(NSNumber::numberWithInteger(-3)->kind(), NSNumber::Kind::Signed);
  EXPECT_EQ(NSNumber::numberWithUnsignedInt(3)->kind(), NSNumber::Kind::Unsigned);
  EXPECT_EQ(NSNumber::numberWithUnsignedLongLong(3)->kind(), NSNumber::Kind::Unsigned);
  EXPECT_EQ(NSNumber::numberWithDouble(0.5)->kind(), NSNumber::Kind::Double);
  EXPECT_EQ(NSNumber::numberWithFloat(0.5f)->kind(), NSNumber::Kind::Double);
}

TEST(NSNumber, ReadsAsOtherTypes) {
  auto minusOne = NSNumber::numberWithInt(-1);
  EXPECT_EQ(minusOne->intValue(), -1);
  EXPECT_EQ(minusOne->unsignedIntValue(), 0xFFFFFFFFu);  // low bits, as a C++ conversion
  EXPECT_EQ(minusOne->unsignedLongLongValue(), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_TRUE(minusOne->boolValue());
  EXPECT_DOUBLE_EQ(minusOne->doubleValue(), -1.0);

  auto big = NSNumber::numberWithUnsignedLongLong(0x100000005ull);
  // 0x100000005 is 2^32 + 5, and its low 32 bits are 5.
  EXPECT_EQ(big->unsignedIntValue(), 5u);
  EXPECT_EQ(big->intValue(), 5);
  EXPECT_EQ(big->longLongValue(), 0x100000005ll);

  auto half = NSNumber::numberWithDouble(-2.75);
  EXPECT_EQ(half->intValue(), -2);  // truncated towards zero
  // A negative double becomes 0 when read as unsigned, whereas the integer -1 above wraps to the
  // largest value.
  EXPECT_EQ(half->unsignedIntValue(), 0u);
  // Doubles beyond the target's range stop at its nearest limit. A plain C++ cast would be
  // undefined behaviour here.
  EXPECT_EQ(NSNumber::numberWithDouble(1e300)->intValue(), std::numeric_limits<int>::max());
  EXPECT_EQ(NSNumber::numberWithDouble(-1e300)->longLongValue(), std::numeric_limits<long long>::min());
  EXPECT_EQ(NSNumber::numberWithDouble(1e300)->unsignedLongLongValue(), std::numeric_limits<unsigned long long>::max());
  EXPECT_EQ(NSNumber::numberWithDouble(std::nan(""))->intValue(), 0);
  // Truth means "not equal to zero", which holds for NaN although its integer value is 0. Negative
  // zero equals zero and is false.
  EXPECT_TRUE(NSNumber::numberWithDouble(std::nan(""))->boolValue());
  EXPECT_FALSE(NSNumber::numberWithDouble(-0.0)->boolValue());
  EXPECT_FALSE(NSNumber::numberWithBool(false)->boolValue());
  EXPECT_EQ(NSNumber::numberWithBool(true)->intValue(), 1);
}

TEST(NSNumber, WritesItsShortestText) {
  EXPECT_EQ(NSNumber::numberWithInt(-42)->stringValue(), "-42");
  // The largest 64-bit unsigned value; passing through a signed type would print -1.
  EXPECT_EQ(NSNumber::numberWithUnsignedLongLong(18446744073709551615ull)->stringValue(), "18446744073709551615");
  EXPECT_EQ(NSNumber::numberWithBool(true)->stringValue(), "1");
  EXPECT_EQ(NSNumber::numberWithDouble(0.5)->stringValue(), "0.5");
  EXPECT_EQ(NSNumber::numberWithDouble(1.0)->stringValue(), "1");
  EXPECT_EQ(NSNumber::numberWithDouble(0.1)->stringValue(), "0.1");
  // The exponent form wins because it is shorter than the 21 digits written out.
  EXPECT_EQ(NSNumber::numberWithDouble(1e20)->stringValue(), "1e+20");
  EXPECT_EQ(NSNumber::numberWithDouble(-INFINITY)->stringValue(), "-inf");
  EXPECT_EQ(NSNumber::numberWithDouble(std::nan(""))->stringValue(), "nan");
}

// The order is that of a relative to b; the loop derives the reverse from it.
struct Ordered {
  std::shared_ptr<NSNumber> a, b;
  NSComparisonResult order;
};

TEST(NSNumber, ComparesExactValuesAcrossKinds) {
  // This is 2^53, beyond which a double cannot hold every integer. 2^53 + 1 would round to it, so
  // comparing as doubles would wrongly find the two equal.
  const double two53 = 9007199254740992.0;
  // Several rows would fail under a simple conversion: -1 as unsigned equals the largest value,
  // 0.5 truncated equals 0, and the largest unsigned value as a double rounds up to 2^64. NaN
  // sorts below everything, even negative infinity, and equals itself, which gives a total order.
  const Ordered cases[] = {
      {NSNumber::numberWithInt(3), NSNumber::numberWithDouble(3.0), NSOrderedSame},
      {NSNumber::numberWithUnsignedInt(3), NSNumber::numberWithLongLong(3), NSOrderedSame},
      {NSNumber::numberWithBool(true), NSNumber::numberWithInt(1), NSOrderedSame},
      {NSNumber::numberWithInt(-1), NSNumber::numberWithUnsignedLongLong(0xFFFFFFFFFFFFFFFFull), NSOrderedAscending},
      {NSNumber::numberWithLongLong(9007199254740993ll), NSNumber::numberWithDouble(two53), NSOrderedDescending},
      {NSNumber::numberWithDouble(two53), NSNumber::numberWithLongLong(9007199254740993ll), NSOrderedAscending},
      {NSNumber::numberWithDouble(0.5), NSNumber::numberWithInt(0), NSOrderedDescending},
      {NSNumber::numberWithDouble(-0.5), NSNumber::numberWithInt(0), NSOrderedAscending},
      {NSNumber::numberWithDouble(1e30), NSNumber::numberWithUnsignedLongLong(0xFFFFFFFFFFFFFFFFull), NSOrderedDescending},
      {NSNumber::numberWithDouble(-1e30), NSNumber::numberWithLongLong(std::numeric_limits<long long>::min()), NSOrderedAscending},
      {NSNumber::numberWithDouble(18446744073709551616.0), NSNumber::numberWithUnsignedLongLong(0xFFFFFFFFFFFFFFFFull), NSOrderedDescending},
      {NSNumber::numberWithDouble(std::nan("")), NSNumber::numberWithInt(0), NSOrderedAscending},
      {NSNumber::numberWithDouble(std::nan("")), NSNumber::numberWithDouble(std::nan("")), NSOrderedSame},
      {NSNumber::numberWithDouble(-INFINITY), NSNumber::numberWithDouble(std::nan("")), NSOrderedDescending},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a->compare(*c.b), c.order) << c.a->stringValue() << " against " << c.b->stringValue();
    // Negation reverses the result because ascending is -1, same is 0 and descending is 1.
    EXPECT_EQ(c.b->compare(*c.a), static_cast<NSComparisonResult>(-c.order)) << c.b->stringValue();
    // Equality has to agree with compare, so two NaNs count as equal here, unlike with ==.
    EXPECT_EQ(c.a->isEqualToNumber(*c.b), c.order == NSOrderedSame);
  }
}

}  // namespace
