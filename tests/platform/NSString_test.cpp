/*
 * Checks text conversion, searching, splitting and formatting, mostly through tables of inputs and
 * expected results. Expectations are written as UTF-8, while lengths, indexes and ranges count
 * UTF-16 units, so a character above U+FFFF takes two. Conversion is tested in two forms: a
 * lenient one that puts U+FFFD in place of bad input, and a strict one that refuses it. Two larger
 * tests compare results with a second source: ICU for the validity check, and the constructor for
 * reading code point by code point.
 */
#include "zrkeel/platform/foundation/NSString.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(NSStringTest, LengthsCountUTF16CodeUnits) {
  EXPECT_EQ(NSString("").length(), 0u);
  EXPECT_EQ(NSString("abc").length(), 3u);
  EXPECT_EQ(NSString("\u00E9").length(), 1u);
  EXPECT_EQ(NSString("\u674E\u5C0F").length(), 2u);
  EXPECT_EQ(NSString("\U0001F600").length(), 2u);
  EXPECT_EQ(NSString("\U0001F600").UTF8String(), "\U0001F600");
}

// A bad sequence is the longest start of a valid one, or else a single byte. E6 9D could still
// begin a three-byte character, so both bytes give one U+FFFD. ED allows only 80 to 9F next, so in
// ED A0 80 each byte fails alone and gives three.
TEST(NSStringTest, InvalidUTF8BecomesOneReplacementPerBadSequence) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {"stray continuation", "a\x80z", "a\uFFFDz"},
      {"truncated two-byte", "a\xC3", "a\uFFFD"},
      {"truncated three-byte is one subpart", "a\xE6\x9D" "z", "a\uFFFDz"},
      {"overlong slash", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"embedded NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NSString(c.input).UTF8String(), c.expected) << c.name;
  }
  // A lone surrogate can be held in UTF-16 but has no UTF-8 form, so it is replaced on the way
  // out.
  EXPECT_EQ(NSString(std::u16string(u"a\xD800z")).UTF8String(), "a\uFFFDz");
}

TEST(NSStringTest, ConvertsBothWaysOnEitherSideOfASCII) {
  // Starts with the NUL byte, so the first case also shows that conversion goes by length and does
  // not stop at a terminator.
  std::string everyASCII;
  for (int c = 0; c < 0x80; ++c) everyASCII += static_cast<char>(c);
  struct Case {
    std::string utf8;
    std::u16string characters;
  } cases[] = {
      {everyASCII, std::u16string(everyASCII.begin(), everyASCII.end())},
      {"\x7F", u"\x7F"},
      {"\u0080", u"\x80"},
      {"Anna \u00C5berg", u"Anna \u00C5berg"},
      {"\u00C5 Smith", u"\u00C5 Smith"},
      {"AS\U0001F600", u"AS\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NSString(c.utf8).characters(), c.characters) << c.utf8;
    EXPECT_EQ(NSString(c.characters).UTF8String(), c.utf8) << c.utf8;
  }
  // Non-ASCII units after ASCII ones still go through the full conversion.
  EXPECT_EQ(NSString("ab\xFF").characters(), u"ab\uFFFD");
  EXPECT_EQ(NSString(std::u16string(u"ab\xDC00")).UTF8String(), "ab\uFFFD");
}

// Unlike the constructor, which replaces bad bytes, this factory returns nothing for them.
// isWellFormedUTF8 must give the same verdict on the same texts.
TEST(NSStringTest, StringWithUTF8StringIsAbsentForIllFormedInput) {
  for (const char* bad : {"\xff", "ab\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "ok\x80ok"}) {
    EXPECT_FALSE(NSString::stringWithUTF8String(bad)) << bad;
  }
  EXPECT_FALSE(NSString::stringWithUTF8String(static_cast<const char*>(nullptr)));
  for (const char* good : {"", "abc", "\u00E9t\u00E9", "\U0001F600"}) {
    auto s = NSString::stringWithUTF8String(good);
    ASSERT_TRUE(s) << good;
    EXPECT_EQ(s->UTF8String(), good);
  }
  // The explicit length keeps the NUL and the b after it; read as a C string, the literal would
  // end after one character.
  EXPECT_EQ(NSString::stringWithUTF8String(std::string_view("a\0b", 3))->length(), 3u);
  for (const char* bad : {"\xff", "ab\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "ok\x80ok"}) {
    EXPECT_FALSE(NSString::isWellFormedUTF8(bad)) << bad;
  }
  for (const char* good : {"", "abc", "\u00E9t\u00E9", "\U0001F600"}) EXPECT_TRUE(NSString::isWellFormedUTF8(good));
  EXPECT_TRUE(NSString::isWellFormedUTF8(std::string_view("a\0b", 3)));
}

// ICU's own strict conversion as the judge, for every sequence of up to three bytes
// and the four-byte ones around each boundary, alone and after ASCII (so that they fall
// in the eight-byte run, across the 16-byte vectors and at the 64-byte block edges of
// the check).
bool icuAccepts(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  // With no destination and zero capacity ICU only measures. Valid non-empty text therefore ends
  // in a buffer overflow status, which counts as acceptance here; ill-formed text gives a
  // different error.
  u_strFromUTF8(nullptr, 0, &needed, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

TEST(NSStringTest, WellFormedUTF8AgreesWithICUOnEverySequence) {
  std::vector<std::string> sequences;
  // All one-byte and two-byte sequences are built. Third and fourth bytes are added only for leads
  // from E0 and F0 up, and take values on both sides of the continuation range 80 to BF, which
  // keeps the number of texts manageable.
  for (int a = 0; a < 256; ++a) {
    sequences.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      sequences.push_back({static_cast<char>(a), static_cast<char>(b)});
      if (a >= 0xE0) {
        for (int c : {0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xFF}) {
          sequences.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
          if (a >= 0xF0) {
            for (int d : {0x7F, 0x80, 0xBF, 0xC0})
              sequences.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)});
          }
        }
      }
    }
  }
  std::size_t mismatches = 0;
  for (const std::string& sequence : sequences) {
    for (std::size_t lead : {0, 7, 8, 14, 15, 16, 47, 61, 62, 63, 64}) {
      // The closing z puts a non-continuation byte after the sequence, so a truncated one is not
      // simply cut off by the end of the text. With a lead of 63, the first byte is at offset 63
      // and the second opens the next 64-byte block.
      std::string text = std::string(lead, 'a') + sequence + "z";
      // The increment runs only on a disagreement. The first nine are printed and the rest just
      // counted, so a broken check does not flood the log.
      if (NSString::isWellFormedUTF8(text) != icuAccepts(text) && ++mismatches < 10)
        ADD_FAILURE() << "after " << lead << " ASCII bytes: " << ::testing::PrintToString(sequence);
    }
  }
  EXPECT_EQ(mismatches, 0u);

  // Long texts are checked in two halves: sequences across the middle.
  for (int lead = 0x7F; lead <= 0xF5; ++lead) {
    // These are the edges of the second-byte ranges that depend on the lead: E0 needs A0 or more,
    // ED at most 9F, F0 at least 90 and F4 at most 8F.
    for (int second : {0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0}) {
      for (const std::string tail : {"", "\x80", "\x80\x80", "\x7F\x80", "\x80\x80\x80\x80"}) {
        const std::string sequence = std::string{static_cast<char>(lead), static_cast<char>(second)} + tail;
        // The whole text is 10002 to 10006 bytes long, so its middle lies at 5001 to 5003. Moving
        // the start from 4992 to 5003 places the sequence before, across and after that point.
        for (std::size_t at = 4992; at < 5004; ++at) {
          std::string text = std::string(at, 'a') + sequence + std::string(10000 - at, 'z');
          EXPECT_EQ(NSString::isWellFormedUTF8(text), icuAccepts(text)) << at << " " << ::testing::PrintToString(sequence);
        }
      }
    }
  }
}

// White space between other characters stays, and a text of nothing else becomes empty. The emoji
// case checks that a surrogate pair next to the trimmed end survives whole.
TEST(NSStringTest, TrimmingRemovesOnlyTheEnds) {
  auto set = NSCharacterSet::whitespaceAndNewlineCharacterSet();
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"  a b \n", "a b"},        {"\n\r\t\v\f a\n\nb \u2028\u00A0", "a\n\nb"},
      {"\u3000x\u0085", "x"},     {" \n ", ""},
      {"", ""},                    {"\U0001F600 ", "\U0001F600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NSString(c.text).stringByTrimmingCharactersInSet(*set).UTF8String(), c.expected) << c.text;
  }
}

// Each separator found adds one piece, so neighbouring separators and those at the ends leave
// empty pieces. An empty separator matches nothing and gives the whole text back.
TEST(NSStringTest, ComponentsSeparatedByString) {
  auto pieces = [](const char* text, const char* separator) {
    std::vector<std::string> out;
    for (const auto& p : NSString(text).componentsSeparatedByString(separator)) out.push_back(p.UTF8String());
    return out;
  };
  EXPECT_EQ(pieces("a\nb\n\nc", "\n"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(pieces("", "\n"), (std::vector<std::string>{""}));
  EXPECT_EQ(pieces("\n", "\n"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(pieces("aXYXYb", "XY"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(pieces("abc", ""), (std::vector<std::string>{"abc"}));
}

// Reading a UTF-8 text code point by code point in place gives what the constructor
// gives, ill-formed sequences included.
TEST(NSStringTest, CodePointsOfUTF8ReadAsTheConstructorReads) {
  const unsigned char bytes[] = {'a', 0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xDF, 0xE0, 0xE1, 0xED,
                                 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF, 0x90, 0xA0, 0x9F, 0xA9, 0xB0};
  // The fixed seed makes every run use the same texts, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) {
      text += static_cast<char>(bytes[random() % sizeof bytes]);
    }
    std::u32string read;
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
      read += NSString::codePointOfUTF8AtIndex(text, at, &length);
      // The loop advances by the length just reported; a zero would keep it on the same byte
      // forever.
      ASSERT_GT(length, 0u);
    }
    std::u32string converted;
    const NSString string(text);
    const std::u16string& units = string.characters();
    for (std::size_t i = 0; i < units.size(); ++i) {
      char32_t c = units[i];
      // Joins a surrogate pair: D83C DC00 gives 0x10000 + (0x3C << 10) + 0 = 0x1F000. The second
      // unit needs no check, because text converted from UTF-8 holds no lone surrogates.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
      }
      converted += c;
    }
    ASSERT_EQ(read, converted) << "bytes: " << text;
  }
  // Starts at a nonzero value, so the last check proves that reading at the end of the text writes
  // the length.
  std::size_t length = 9;
  EXPECT_EQ(NSString::codePointOfUTF8AtIndex("ab", 2, &length), 0u);
  EXPECT_EQ(length, 0u);
}

// An index inside a sequence is moved back to its start, and the range covers the base with all
// its marks. Marks with no base before them form a sequence of their own, and an index past the
// end gives an empty range at the end.
TEST(NSStringTest, ComposedCharacterSequences) {
  struct Case {
    const char* name;
    const char* text;
    NSUInteger index;
    NSRange expected;
  } cases[] = {
      {"plain letter", "ab", 0, {0, 1}},
      {"base and two marks", "e\u0301\u0327x", 0, {0, 3}},
      {"index on a mark gives its base", "e\u0301\u0327x", 2, {0, 3}},
      {"surrogate pair", "\U0001F600x", 0, {0, 2}},
      {"index on the trail half", "\U0001F600x", 1, {0, 2}},
      {"pair with a mark", "\U0001D400\u0301", 0, {0, 3}},
      {"marks at the start", "\u0301\u0302a", 0, {0, 2}},
      {"past the end", "ab", 5, {2, 0}},
      {"empty", "", 0, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NSString(c.text).rangeOfComposedCharacterSequenceAtIndex(c.index), c.expected) << c.name;
  }
}

TEST(NSStringTest, CharacterSets) {
  const auto& letters = *NSCharacterSet::letterCharacterSet();
  const auto& spaces = *NSCharacterSet::whitespaceCharacterSet();
  // Combining marks count as letters: U+0301, U+0903 and U+20DD stand for the nonspacing, spacing
  // and enclosing kinds.
  for (char32_t c : {U'a', U'Z', U'\u00C9', U'\u674E', U'\u0301', U'\u0903', U'\u20DD', U'\U0001D400'}) {
    EXPECT_TRUE(letters.longCharacterIsMember(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
  // The last value lies just above U+10FFFF, the highest code point, and must be answered with
  // false.
  for (char32_t c : {U'1', U' ', U'.', U'\U0001F600', U'\u0660', char32_t{0x110000}}) {
    EXPECT_FALSE(letters.longCharacterIsMember(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
  for (char32_t c : {U' ', U'\t', U'\u00A0', U'\u2003', U'\u3000'}) {
    EXPECT_TRUE(spaces.longCharacterIsMember(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
  // Line breaks are kept out of this set; the trimming test uses the wider set that includes them.
  for (char32_t c : {U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u2028', U'\u2029', U'a'}) {
    EXPECT_FALSE(spaces.longCharacterIsMember(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(NSStringTest, RangeOfCharacterSearchesOnlyTheRange) {
  const auto& letters = *NSCharacterSet::letterCharacterSet();
  // By unit: 1 at 0, 2 at 1, a at 2, the surrogate pair at 3 and 4, b at 5.
  NSString text("12a\U0001D400b");
  EXPECT_EQ(text.rangeOfCharacterFromSet(letters), NSMakeRange(2, 1));
  EXPECT_EQ(text.rangeOfCharacterFromSet(letters, 0, NSMakeRange(0, 2)).location, NSNotFound);
  EXPECT_EQ(text.rangeOfCharacterFromSet(letters, 0, NSMakeRange(3, 3)), NSMakeRange(3, 2));
  EXPECT_EQ(text.rangeOfCharacterFromSet(letters, NSBackwardsSearch, NSMakeRange(0, 6)), NSMakeRange(5, 1));
  // Searching backwards meets the trail half at 4 first, yet the result covers the pair from its
  // lead half at 3.
  EXPECT_EQ(text.rangeOfCharacterFromSet(letters, NSBackwardsSearch, NSMakeRange(0, 5)), NSMakeRange(3, 2));
  // Half a pair is no character; ranges past the end are clipped.
  EXPECT_EQ(text.rangeOfCharacterFromSet(letters, 0, NSMakeRange(3, 1)).location, NSNotFound);
  // The range opens on the trail half, which is passed over, and its end is cut from 104 to 6.
  EXPECT_EQ(text.rangeOfCharacterFromSet(letters, 0, NSMakeRange(4, 100)), NSMakeRange(5, 1));
  EXPECT_EQ(text.rangeOfCharacterFromSet(letters, 0, NSMakeRange(NSNotFound, 5)).location, NSNotFound);
}

TEST(NSStringTest, ComponentsKeepEmptyPieces) {
  const auto& spaces = *NSCharacterSet::whitespaceCharacterSet();
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a b", {"a", "b"}},
      {"a  b", {"a", "", "b"}},
      {" a ", {"", "a", ""}},
      {"a\tb\u3000c", {"a", "b", "c"}},
      {"a\nb", {"a\nb"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& piece : NSString(c.text).componentsSeparatedByCharactersInSet(spaces)) {
      got.push_back(piece.UTF8String());
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(NSStringTest, UppercaseUsesTheFullMappingWithoutTailoring) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"abc", "ABC"},
      {"\u00DF", "SS"},
      {"i", "I"},
      {"\uFB01", "FI"},
      {"\u0149", "\u02BCN"},
      {"\U00010428", "\U00010400"},
      {"\u674E", "\u674E"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NSString(c.text).uppercaseString().UTF8String(), c.expected) << c.text;
  }
}

TEST(NSStringTest, HashIsFNV1aOverCodeUnits) {
  // Fixed values: the hash must not change between runs or machines.
  EXPECT_EQ(NSString("").hash(), 0xcbf29ce484222325ULL);
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // Each 16-bit unit is mixed in whole, not byte by byte, with the XOR before the multiplication.
  // The product wraps modulo 2^64, as unsigned arithmetic does.
  for (char16_t unit : std::u16string(u"AS\U0001F600")) {
    h ^= unit;
    h *= 0x100000001b3ULL;
  }
  EXPECT_EQ(NSString("AS\U0001F600").hash(), h);
  EXPECT_EQ(NSString("AS").hash(), NSString(std::u16string(u"AS")).hash());
  EXPECT_NE(NSString("AS").hash(), NSString("SA").hash());
}

// Numbers are written with the fewest digits that read back as the same value. Small ones such as
// 1e-7 are spelled out, the exponent form begins at 1e15, and negative zero loses its sign.
TEST(NSStringTest, StringFromSize) {
  struct Case {
    CGSize size;
    const char* expected;
  } cases[] = {
      {{64, 64}, "{64, 64}"},
      {{0.5, 10}, "{0.5, 10}"},
      {{128, 102.4}, "{128, 102.4}"},
      {{0, -0.0}, "{0, 0}"},
      {{100000, 1e-7}, "{100000, 0.0000001}"},
      {{-3.25, 1.0 / 3.0}, "{-3.25, 0.3333333333333333}"},
      {{1e20, 1.0 / 0.0}, "{1e+20, inf}"},
      {{-64, 1e14}, "{-64, 100000000000000}"},
      {{999999999999999, 4096.5}, "{999999999999999, 4096.5}"},
      {{1e15, -1e15}, "{1e+15, -1e+15}"},
  };
  for (const auto& c : cases) EXPECT_EQ(NSStringFromSize(c.size), c.expected);
}

// A leading dot counts, so .DS_Store has an extension. A trailing slash is ignored, and a dot in a
// parent directory, as in /tmp.d/scratch, does not count.
TEST(NSStringTest, PathExtensionIsWhatFollowsTheLastDotOfTheLastComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"notes.txt", "txt"},          {"/tmp/archive.tar.gz", "gz"}, {".DS_Store", "DS_Store"},
      {"/a/b/.DS_Store", "DS_Store"}, {"/tmp/scratch", ""},          {"/tmp.d/scratch", ""},
      {"folder.app/", "app"},         {"archive.tar.", ""},          {"/", ""},
      {"", ""},
  };
  for (const auto& [path, extension] : cases) {
    EXPECT_EQ(NSString(path).pathExtension().UTF8String(), extension) << path;
  }
}

}  // namespace
