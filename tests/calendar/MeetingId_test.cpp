#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "calendar/MeetingId.h"
#include "zrkeel/platform/foundation/NSRegularExpression.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/ZRMeetingEvent.h"

namespace {

struct Case {
  const char* text;
  std::optional<std::string> expected;
};

// Every way this processor can read the text; each must give the same answers.
std::vector<MeetingIdScan> availableScans() {
  std::vector<MeetingIdScan> scans;
  for (MeetingIdScan scan : {MeetingIdScan::bytes, MeetingIdScan::sse2, MeetingIdScan::avx2, MeetingIdScan::avx512}) {
    if (meetingIdScanAvailable(scan)) scans.push_back(scan);
  }
  return scans;
}

const char* nameOf(MeetingIdScan scan) {
  switch (scan) {
    case MeetingIdScan::bytes: return "bytes";
    case MeetingIdScan::sse2: return "sse2";
    case MeetingIdScan::avx2: return "avx2";
    case MeetingIdScan::avx512: return "avx512";
  }
  return "?";
}

TEST(ExtractMeetingId, FindsTheLeftmostGreedyIdentifier) {
  const Case cases[] = {
      {"", std::nullopt},
      {"m1-2-3", "m1-2-3"},
      {"m12-345-678", "m12-345-678"},
      {"xm1-2-3y", "m1-2-3"},
      {"room xm1-2-3, floor 4", "m1-2-3"},
      {"m12-345-6789", "m12-345-678"},
      {"m123-45-6", std::nullopt},
      {"m12-3456-7", std::nullopt},
      {"M12-345-678", std::nullopt},
      {"see m1-2-3 or m4-5-6", "m1-2-3"},
      {"m123-45-6 then m7-8-9", "m7-8-9"},
      {"m1-2-", std::nullopt},
      {"m\xE2\x80\x93" "1-2-3 dash", std::nullopt},  // an en dash is not a hyphen-minus
      // Arabic-Indic digits: m٣-٤٥-٦٧٨
      {"meet m\xD9\xA3-\xD9\xA4\xD9\xA5-\xD9\xA6\xD9\xA7\xD9\xA8 now", "m\xD9\xA3-\xD9\xA4\xD9\xA5-\xD9\xA6\xD9\xA7\xD9\xA8"},
      // Devanagari digits after text that needs surrogate pairs in UTF-16.
      {"\xF0\x9F\x98\x80 m\xE0\xA5\xA7-\xE0\xA5\xA8-\xE0\xA5\xA9", "m\xE0\xA5\xA7-\xE0\xA5\xA8-\xE0\xA5\xA9"},
      // Invalid UTF-8 before the identifier does not hide it.
      {"\xFF\xFE m5-5-5", "m5-5-5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extractMeetingId(c.text), c.expected) << "text: " << c.text;
    for (MeetingIdScan scan : availableScans()) {
      EXPECT_EQ(extractMeetingId(c.text, scan), c.expected) << nameOf(scan) << ", text: " << c.text;
    }
  }
}

TEST(ExtractMeetingId, FindsAnIdentifierDeepInLongNotesAndIsSafeAcrossThreads) {
  std::string notes(200000, 'a');
  notes += " dial in: m42-1-999 ";
  std::vector<std::thread> threads;
  std::vector<std::optional<std::string>> found(4);
  for (std::size_t i = 0; i < found.size(); ++i) {
    threads.emplace_back([&, i] { found[i] = extractMeetingId(notes); });
  }
  for (auto& t : threads) t.join();
  for (const auto& f : found) EXPECT_EQ(f, "m42-1-999");
}

// The identifier as the regular expression finds it in the text read as UTF-16.
std::optional<std::string> identifierByRegularExpression(const NSRegularExpression& expression,
                                                         const std::string& text) {
  const NSString string(text);
  auto match = expression.firstMatchInString(string, 0, NSMakeRange(0, string.length()));
  if (!match) return std::nullopt;
  return string.substringWithRange(match->range()).UTF8String();
}

std::string utf8Of(char32_t c) {
  char bytes[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
  return std::string(bytes, static_cast<std::size_t>(length));
}

// Every decimal digit of every script, as the regular expression's \d sees them: all
// code points in one text, searched once.
std::vector<std::string> everyDecimalDigit() {
  std::string all;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    all += utf8Of(c);
  }
  std::shared_ptr<NSError> error;
  auto digit = NSRegularExpression::initWithPattern(R"(\d)", 0, &error);
  const NSString string(all);
  std::vector<std::string> digits;
  for (const auto& match : digit->matchesInString(string, 0, NSMakeRange(0, string.length()))) {
    digits.push_back(string.substringWithRange(match.range()).UTF8String());
  }
  return digits;
}

TEST(ExtractMeetingId, AgreesWithTheRegularExpressionOnRandomTexts) {
  std::shared_ptr<NSError> error;
  auto expression = NSRegularExpression::initWithPattern(R"(m\d{1,2}-\d{1,3}-\d{1,3})", 0, &error);
  ASSERT_TRUE(expression);
  const std::vector<std::string> digits = everyDecimalDigit();
  // Nd has hundreds of members beyond ASCII, dozens of them outside the BMP.
  ASSERT_GT(digits.size(), 600u);
  std::size_t supplementary = 0;
  for (const auto& d : digits) supplementary += d.size() == 4;
  ASSERT_GT(supplementary, 100u);

  // Pieces that are not digits: letters near m, other numbers (letter numbers, other
  // numbers, superscripts), dashes that are not the hyphen-minus, and ill-formed UTF-8
  // (stray continuation bytes, truncated and overlong sequences, encoded surrogates,
  // bytes that never occur, digits cut short).
  const std::vector<std::string> others = {
      "M", "x", " ", "\t", "\n", std::string(1, '\0'), "mm", "--",
      "\xC3\xA9", "\xE6\x9D\x8E", "\xF0\x9F\x98\x80", "\xE2\x85\xAB", "\xC2\xB2", "\xE2\x80\x93",
      "\xEF\xBC\x8D", "\xEF\xBD\x8D", "\x80", "\xBF", "\xC3", "\xE0\xA4", "\xF0\x9F\x98", "\xC0\xB1",
      "\xE0\x80\xB1", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5", "\xFE", "\xFF",
      "\xD9", "\xE0\xA5", "\xF0\x9D\x9F", "\xF0\x91\x81",
  };
  std::mt19937 random(20240611);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  auto piece = [&]() -> std::string {
    switch (pick(8)) {
      case 0: case 1: return "m";
      case 2: case 3: return "-";
      case 4: case 5: return std::string(1, static_cast<char>('0' + pick(10)));
      case 6: return digits[pick(digits.size())];
      default: return others[pick(others.size())];
    }
  };
  // Mostly near-identifiers: an m, groups of zero to four digits of mixed scripts, with
  // a piece of noise now and then.
  auto group = [&]() {
    std::string g;
    for (std::size_t n = pick(5); n > 0; --n) {
      g += pick(3) == 0 ? digits[pick(digits.size())] : std::string(1, static_cast<char>('0' + pick(10)));
    }
    return g;
  };
  const std::vector<MeetingIdScan> scans = availableScans();
  int found = 0;
  for (int round = 0; round < 60000; ++round) {
    std::string text;
    for (std::size_t parts = 1 + pick(6); parts > 0; --parts) {
      if (pick(2) == 0) {
        text += "m" + group() + (pick(6) ? "-" : piece()) + group() + (pick(6) ? "-" : piece()) + group();
      } else {
        for (std::size_t n = pick(6); n > 0; --n) text += piece();
      }
    }
    const auto expected = identifierByRegularExpression(*expression, text);
    // Followed by ASCII text, an identifier of ASCII digits is read off whole blocks.
    const std::string followed = text + " and more notes";
    const auto expectedFollowed = identifierByRegularExpression(*expression, followed);
    ASSERT_EQ(extractMeetingId(text), expected) << "text: " << text;
    for (MeetingIdScan scan : scans) {
      ASSERT_EQ(extractMeetingId(text, scan), expected) << nameOf(scan) << ", text: " << text;
      ASSERT_EQ(extractMeetingId(followed, scan), expectedFollowed) << nameOf(scan) << ", text: " << followed;
    }
    found += expected.has_value();
  }
  // The table holds matches and misses in good numbers.
  EXPECT_GT(found, 10000);
  EXPECT_LT(found, 50000);
  // Every digit in every place of an identifier, once.
  for (const auto& d : digits) {
    for (const std::string& text : {"m" + d + "-1-2", "m1" + d + "-2-3", "m1-" + d + d + d + "-4",
                                    "m1-2-" + d + d + d + d, "m" + d + d + d + "-1-2", "xm1-2" + d + "22-3"}) {
      const auto expected = identifierByRegularExpression(*expression, text);
      for (MeetingIdScan scan : scans) ASSERT_EQ(extractMeetingId(text, scan), expected) << nameOf(scan) << ", text: " << text;
    }
  }
}

TEST(ExtractMeetingId, FindsIdentifiersAtEveryOffsetOfLongAsciiNotes) {
  // The fast search looks at many bytes at once; identifiers and near misses must be
  // found wherever they fall in its blocks, up to the very end of the text.
  for (MeetingIdScan scan : availableScans()) {
    for (std::size_t offset = 0; offset < 270; ++offset) {
      std::string padding(offset, 'a');
      for (std::size_t i = 0; i < padding.size(); i += 7) padding[i] = 'm';
      EXPECT_EQ(extractMeetingId(padding + "m1-2-3", scan), "m1-2-3") << nameOf(scan) << offset;
      EXPECT_EQ(extractMeetingId(padding + "m1-2-", scan), std::nullopt) << nameOf(scan) << offset;
      EXPECT_EQ(extractMeetingId(padding + "m\xD9\xA1-2-3 m9", scan), "m\xD9\xA1-2-3") << nameOf(scan) << offset;
      EXPECT_EQ(extractMeetingId(padding + "m12-345-6789" + padding, scan), "m12-345-678") << nameOf(scan) << offset;
    }
  }
  // Near misses and matches with notes after them.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"m123-4-5", std::nullopt},       {"m1-2345-6", std::nullopt},     {"m1--2-3", std::nullopt},
      {"m1-2-", std::nullopt},          {"m1-2-x3", std::nullopt},       {"m12-345-", std::nullopt},
      {"m1-2-3", "m1-2-3"},             {"m12-345-6789", "m12-345-678"}, {"m123-4-5 m9-8-7", "m9-8-7"},
      {"m1-2-3-4", "m1-2-3"},           {"m1-22-333", "m1-22-333"},      {"mm12-3-45", "m12-3-45"},
      {"m1-2\xD9\xA3-4", "m1-2\xD9\xA3-4"},  // a non-ASCII digit: read by decoding
      // Non-ASCII bytes after the bytes that decide, or ending a group.
      {"m2 p\xC3\xA5 m1-2-3", "m1-2-3"},   {"m12-345-678\xD9\xA3", "m12-345-678"},
      {"m1-2-3\xD9\xA3", "m1-2-3\xD9\xA3"}, {"m1\xC3\xA9-2-3", std::nullopt},
      {"m12-3\xD9\xA3\xD9\xA3-4", "m12-3\xD9\xA3\xD9\xA3-4"}, {"m1-23\xD9\xA3\xD9\xA3-4", std::nullopt},
  };
  for (MeetingIdScan scan : availableScans()) {
    for (const auto& [text, expected] : cases) {
      for (const std::string& after : {std::string(), std::string(" dial in from your desk, please")}) {
        EXPECT_EQ(extractMeetingId(std::string("notes ") + text + after, scan), expected) << nameOf(scan) << text << after;
      }
    }
  }
}

// Invitations put an m before an accented letter, a digit or a letter of another script
// every few hundred bytes: none of them may hide the identifier after them, wherever
// they fall in the search's blocks, and an m before a non-ASCII digit (whose first byte
// is near the accented letters') is one.
TEST(ExtractMeetingId, FindsIdentifiersAfterNearMissesOfInvitationNotes) {
  std::shared_ptr<NSError> error;
  auto expression = NSRegularExpression::initWithPattern(R"(m\d{1,2}-\d{1,3}-\d{1,3})", 0, &error);
  ASSERT_TRUE(expression);
  const std::vector<std::string> nearMisses = {
      "m\xC3\xAAme ",                  // même: an accented Latin letter
      "m\xC3\xB6ts ",                  // möts
      "mo\xC5\xBC m\xC5\x82 ",        // Polish letters beyond Latin-1
      "m\xCE\xB1 m\xD0\xB0 ",         // Greek and Cyrillic letters
      "m\xD8\xA0 ",                    // U+0620, an Arabic letter just below the digits' first byte
      "m\xD9\x80 ",                    // U+0640, the same first byte as the Arabic-Indic digits
      "m\xE4\xBC\x9A ",                // a CJK ideograph
      "room m2 ", "m1, ", "Zm9vYmFy ", "m12-3456 ", "m2-3 ", "v3 ",
      "m\xD9\xA1 ",                    // an Arabic-Indic digit, then no hyphen
  };
  const std::vector<std::string> identifiers = {
      "m12-345-678",
      "m\xD9\xA3-\xD9\xA4\xD9\xA5-\xD9\xA6",               // Arabic-Indic digits
      "m\xDB\xB1-2-3",                                       // an Extended Arabic-Indic digit
      "m\xE0\xA5\xA7-\xE0\xA5\xA8-\xE0\xA5\xA9",           // Devanagari digits
      "m\xF0\x9D\x9F\x8F-1-\xF0\x9D\x9F\x90",               // mathematical digits, outside the BMP
      "m4\xEF\xBC\x95-6-7",                                  // a fullwidth digit second
  };
  std::size_t piece = 0;
  for (std::size_t length = 0; length < 300; length += 1 + length / 40) {
    std::string notes;
    while (notes.size() < length) notes += nearMisses[piece++ % nearMisses.size()];
    for (const std::string& identifier : identifiers) {
      for (const std::string& after : {std::string(), std::string(" m3 m\xC3\xA9 notes after the code")}) {
        const std::string text = notes + identifier + after;
        const auto expected = identifierByRegularExpression(*expression, text);
        ASSERT_EQ(expected, identifier) << "text: " << text;
        for (MeetingIdScan scan : availableScans()) {
          ASSERT_EQ(extractMeetingId(text, scan), expected) << nameOf(scan) << ", text: " << text;
        }
      }
    }
    for (MeetingIdScan scan : availableScans()) {
      ASSERT_EQ(extractMeetingId(notes, scan), std::nullopt) << nameOf(scan) << ", text: " << notes;
    }
  }
}

// Applications only receive records: they cannot make one, nor the key the library makes
// them with (the fields of records are checked through the search).
static_assert(!std::is_default_constructible_v<ZRMeetingEvent>);
static_assert(!std::is_constructible_v<ZRMeetingEvent, std::string, std::optional<std::string>,
                                       std::optional<std::string>, std::optional<NSDate>>);
static_assert(!std::is_default_constructible_v<ZRMeetingEvent::Key>);

}  // namespace
