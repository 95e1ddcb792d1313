#include "zrkeel/platform/foundation/NSScanner.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned int kUntouched = 0xDEADBEEF;

struct HexCase {
  const char* text;
  bool found;
  unsigned int value;     // the value read, or kUntouched when nothing was read
  std::size_t location;   // where the scan stops
};

void PrintTo(const HexCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ScanHexIntTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ScanHexIntTest, ReadsLeadingHexNumber) {
  const HexCase& c = GetParam();
  NSScanner scanner(c.text);
  unsigned int value = kUntouched;
  EXPECT_EQ(scanner.scanHexInt(&value), c.found) << c.text;
  EXPECT_EQ(value, c.value) << c.text;
  EXPECT_EQ(scanner.scanLocation(), c.location) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScanHexIntTest,
    ::testing::Values(
        HexCase{"FF", true, 0xFF, 2}, HexCase{"ff8000", true, 0xFF8000, 6},
        HexCase{"0x1A", true, 0x1A, 4}, HexCase{"0X1a", true, 0x1A, 4},
        // The prefix counts only with digits after it; the 0 alone is a number.
        HexCase{"0x", true, 0, 1}, HexCase{"0xG", true, 0, 1},
        // White space and line breaks before the number are skipped.
        HexCase{"  \t\n\r 2b", true, 0x2B, 8}, HexCase{"\u00A0\u20287f", true, 0x7F, 7},
        // Digits followed by other characters: only the digits count.
        HexCase{"12zz", true, 0x12, 2}, HexCase{"abcdefg", true, 0xABCDEF, 6},
        // No digits: false, destination untouched, location unchanged.
        HexCase{"", false, kUntouched, 0}, HexCase{"   ", false, kUntouched, 0},
        HexCase{"#FF0000", false, kUntouched, 0}, HexCase{"GHI", false, kUntouched, 0},
        HexCase{"-FF", false, kUntouched, 0}, HexCase{"+FF", false, kUntouched, 0},
        HexCase{"x12", false, kUntouched, 0},
        // Overflow saturates and consumes every digit.
        HexCase{"FFFFFFFF", true, 0xFFFFFFFF, 8}, HexCase{"100000000", true, 0xFFFFFFFF, 9},
        HexCase{"0x123456789ABCDEF0123", true, 0xFFFFFFFF, 21},
        // Invalid UTF-8 is neither white space nor a digit.
        HexCase{"\xFF" "12", false, kUntouched, 0}));

TEST(NSScannerTest, ScansSuccessiveNumbers) {
  NSScanner scanner("1F 2e\n3d");
  unsigned int a = 0, b = 0, c = 0;
  ASSERT_TRUE(scanner.scanHexInt(&a));
  ASSERT_TRUE(scanner.scanHexInt(&b));
  ASSERT_TRUE(scanner.scanHexInt(&c));
  EXPECT_EQ(a, 0x1Fu);
  EXPECT_EQ(b, 0x2Eu);
  EXPECT_EQ(c, 0x3Du);
  EXPECT_TRUE(scanner.isAtEnd());
  EXPECT_FALSE(scanner.scanHexInt(&a));
}

}  // namespace
