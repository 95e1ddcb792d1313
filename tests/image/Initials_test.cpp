#include "zrkeel/Initials.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/FailingAllocations.h"

namespace {

struct FirstLetterCase {
  const char* name;
  std::optional<std::string> text;
  std::string expected;
};

const FirstLetterCase kFirstLetterCases[] = {
    {"lower case kept", "anna", "a"},
    {"empty", "", ""},
    {"absent", std::nullopt, ""},
    {"leading space", " anna", ""},
    {"leading digit", "1st", ""},
    {"leading punctuation", "(anna)", ""},
    {"precomposed accent", "\u00C9mile", "\u00C9"},
    {"combining accent gives the base alone", "E\u0301mile", "E"},
    {"non-letter base with a mark gives the mark", "1\u0301", "\u0301"},
    {"Chinese", "\u674E\u5C0F\u9F99", "\u674E"},
    {"outside the BMP, both halves", "\U0001D400bc", "\U0001D400"},
    {"emoji is not a letter", "\U0001F600 smile", ""},
    {"sharp s is not upper-cased here", "\u00DFa", "\u00DF"},
    {"line break first", "\nanna", ""},
    {"invalid UTF-8 becomes U+FFFD, not a letter", "\xC3(anna", ""},
};

TEST(InitialsTest, FirstLetterOfText) {
  for (const auto& c : kFirstLetterCases) {
    EXPECT_EQ(Initials::firstLetterOfTextWithText(c.text), c.expected) << c.name;
  }
}

struct InitialsCase {
  const char* name;
  std::optional<std::string> text;
  std::string expected;
};

const InitialsCase kInitialsCases[] = {
    {"first and last word", "Anna Maria Smith", "AS"},
    {"one word", "anna", "A"},
    {"upper-cased", "anna smith", "AS"},
    {"empty", "", "#"},
    {"absent", std::nullopt, "#"},
    {"spaces only", "   ", "#"},
    {"words without letters", "1 2", "#"},
    {"leading space: last word alone", " anna smith", "S"},
    {"trailing space: first word alone", "anna smith ", "A"},
    {"two spaces between", "anna  smith", "AS"},
    {"tab separates", "anna\tsmith", "AS"},
    {"no-break space separates", "anna\u00A0smith", "AS"},
    {"line break does not separate", "Anna\nSmith", "A"},
    {"line separator does not separate", "Anna\u2028Smith", "A"},
    {"sharp s lengthens", "\u00DFandra xu", "SSX"},
    {"Chinese words", "\u674E \u5C0F\u9F99", "\u674E\u5C0F"},
    {"Chinese one word", "\u674E\u5C0F\u9F99", "\u674E"},
    {"precomposed accent", "\u00E9mile zola", "\u00C9Z"},
    {"combining accent", "e\u0301mile zola", "EZ"},
    {"outside the BMP", "\U0001D41A b", "\U0001D41AB"},
    {"Deseret letters upper-case", "\U00010428 \U00010429", "\U00010400\U00010401"},
    {"emoji first word", "\U0001F600 smith", "S"},
    {"digits first word", "3M company", "C"},
    {"Greek final forms", "\u03C3\u03BF\u03C6\u03AF\u03B1 \u03C0", "\u03A3\u03A0"},
    {"Turkish i without tailoring", "istanbul izmir", "II"},
    {"invalid UTF-8 word", "\xFF\xFE anna", "A"},
    {"invalid byte then a mark gives the mark", "\xFF\xCC\x81x", "\u0301"},
    {"truncated sequence is no letter", "\xE2\x80 bob", "B"},
    {"ideographic space separates", "\u674E\u3000\u5C0F", "\u674E\u5C0F"},
    {"a truncated ideographic space does not", "anna\xE3\x80zed", "A"},
    {"a separator after a stray lead byte", "anna\xF0\u3000zed", "AZ"},
    {"a separator's bytes inside a longer bad sequence", "anna\xF0\x80\x80zed", "A"},
};

TEST(InitialsTest, InitialsOfText) {
  for (const auto& c : kInitialsCases) {
    EXPECT_EQ(Initials::initials(c.text), c.expected) << c.name;
  }
}

TEST(InitialsTest, LongAndHostileTextsDoNotFail) {
  std::string many(100000, ' ');
  many += "z";
  EXPECT_EQ(Initials::initials(many), "Z");
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>(i % 256));
  EXPECT_FALSE(Initials::initials(garbage).empty());
  EXPECT_EQ(Initials::initials(std::string("a\0b c", 5)), "AC");
}

// An address-space limit cannot hold with AddressSanitizer's shadow memory, so these
// run in the other builds only.
#if !defined(__SANITIZE_ADDRESS__)
// Exits with 0 when the initials of the text are AZ with no more than 256 MB of address
// space beyond what the process has mapped now.
[[noreturn]] void exitWithInitialsInABudget(const std::string& text) {
  if (!zrkeel::testing::limitAddressSpace(std::size_t{256} << 20)) std::_Exit(2);
  std::_Exit(Initials::initials(text) == "AZ" ? 0 : 1);
}

TEST(InitialsTest, ManySeparatorsCostNoMemoryEach) {
  // Sixteen million spaces between two words: only the first and the last word count,
  // so the answer needs memory for the text, not for every empty word between.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string text = "anna" + std::string(std::size_t{16} << 20, ' ') + "zed";
  EXPECT_EXIT(exitWithInitialsInABudget(text), ::testing::ExitedWithCode(0), "");
}

TEST(InitialsTest, HugeWordsAreNotCopied) {
  // Two words of 96 MB each: reading them as UTF-16 would take 384 MB, more than the
  // budget; only their first letters are needed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string text = std::string(std::size_t{96} << 20, 'a') + " " + std::string(std::size_t{96} << 20, 'z');
  EXPECT_EXIT(exitWithInitialsInABudget(text), ::testing::ExitedWithCode(0), "");
}
#endif

// Without memory for the answer's text: the empty text, and "#" for initials, which
// is their answer for a name without letters.
TEST(InitialsTest, RefusedMemoryGivesTheAnswerOrTheDefault) {
  using namespace zrkeel::testing;
  const std::optional<std::string> name = "Élodie van der Berg-Ångström, a name long enough to need memory";
  auto is = [](std::string wanted) { return [wanted](const std::string& answer) { return answer == wanted; }; };
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault([&] { return Initials::initials(name); }, std::equal_to<>(),
                                                        is("#")),
            0u);
  expectEachRefusalGivesTheAnswerOrTheDefault([&] { return Initials::firstLetterOfTextWithText(name); },
                                              std::equal_to<>(), is(""));
}

}  // namespace
