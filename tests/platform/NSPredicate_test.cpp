/*
 * Checks the path from a format string to a decision: predicateWithFormat parses the text and
 * fills in its arguments, or returns null, and the predicate then looks up keys in a dictionary
 * and compares their values. The tests cover the grammar, escapes, placeholders and refused input.
 * The last one applies predicates to a list of records.
 */
#include "zrkeel/platform/foundation/NSPredicate.h"

#include <gtest/gtest.h>

#include "zrkeel/platform/foundation/NSDictionary.h"
#include "zrkeel/platform/foundation/NSNumber.h"

namespace {

// Holds one value of each sort the formats compare; the nested dictionary is there for dotted key
// paths such as bounds.Width.
std::shared_ptr<NSDictionary> record() {
  return NSDictionary::dictionaryWithEntries({
      {"isOnscreen", NSNumber::numberWithBool(true)},
      {"pid", NSNumber::numberWithInt(42)},
      {"alpha", NSNumber::numberWithDouble(0.5)},
      {"name", "Terminal"},
      {"bounds", NSDictionary::dictionaryWithEntries({{"Width", NSNumber::numberWithInt(640)}})},
  });
}

struct Case {
  const char* format;
  bool holds;
};

// GoogleTest finds this by argument-dependent lookup and prints the format for a parameter, not
// the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.format; }

class PredicateFormat : public ::testing::TestWithParam<Case> {};

TEST_P(PredicateFormat, HoldsOrNotForTheRecord) {
  auto predicate = NSPredicate::predicateWithFormat(GetParam().format);
  // Stops here on a parse failure, since the next line dereferences the predicate.
  ASSERT_NE(predicate, nullptr) << GetParam().format;
  EXPECT_EQ(predicate->evaluateWithObject(*record()), GetParam().holds) << GetParam().format;
}

// Numbers compare by value whatever their kind, so YES equals 1 and 42 equals 42.0 and 0x2A. Text
// against a number is neither equal nor ordered. A missing key is nil: it equals nil, differs from
// 0, and makes both < and > false.
INSTANTIATE_TEST_SUITE_P(
    Formats, PredicateFormat,
    ::testing::Values(Case{"isOnscreen == YES", true}, Case{"isOnscreen == NO", false}, Case{"isOnscreen = TRUE", true},
                      Case{"isOnscreen == 1", true}, Case{"pid == 42", true}, Case{"pid == 42.0", true},
                      Case{"pid != 42", false}, Case{"pid <> 41", true}, Case{"pid > 41", true},
                      Case{"pid >= 42", true}, Case{"pid => 43", false}, Case{"pid < 42", false},
                      Case{"pid <= 42", true}, Case{"pid =< 41", false}, Case{"alpha > 0", true},
                      Case{"alpha > 0.5", false}, Case{"alpha >= 5e-1", true}, Case{"pid == 0x2A", true},
                      Case{"-1 < pid", true}, Case{"name == 'Terminal'", true}, Case{"name == \"Terminal\"", true},
                      Case{"name < 'U'", true}, Case{"name == 'terminal'", false}, Case{"name == 42", false},
                      Case{"name > 42", false}, Case{"missing == nil", true}, Case{"missing == NULL", true},
                      Case{"missing > 0", false}, Case{"missing < 0", false}, Case{"missing != 0", true},
                      Case{"pid == nil", false}, Case{"bounds.Width == 640", true}, Case{"bounds.Height == nil", true},
                      Case{"(isOnscreen == YES) && (pid == 42) && (alpha > 0)", true},
                      Case{"isOnscreen == YES AND pid == 7", false}, Case{"pid == 7 OR pid == 42", true},
                      Case{"pid == 7 || pid == 8", false}, Case{"NOT pid == 7", true}, Case{"!(pid == 42)", false},
                      Case{"not (pid == 7 or pid == 8) and pid == 42", true},
                      Case{"pid == 7 OR pid == 42 AND alpha > 1", false},  // AND binds closer
                      Case{"TRUEPREDICATE", true}, Case{"FALSEPREDICATE", false}, Case{"truepredicate", true},
                      Case{"  pid==42  ", true}));

TEST(NSPredicate, ReadsEscapesInTexts) {
  auto quoted = NSDictionary::dictionaryWithEntries({{"text", "it's \"here\"\t\\"}});
  for (const char* format : {"text == 'it\\'s \"here\"\\t\\\\'", "text == \"it's \\\"here\\\"\\t\\\\\""}) {
    auto predicate = NSPredicate::predicateWithFormat(format);
    ASSERT_NE(predicate, nullptr) << format;
    EXPECT_TRUE(predicate->evaluateWithObject(*quoted)) << format;
  }
}

TEST(NSPredicate, PutsArgumentsInPlaceOfPlaceholders) {
  // %K inserts a key and %@ a value. "name" is therefore looked up in the record, while "Terminal"
  // is compared as text.
  auto predicate =
      NSPredicate::predicateWithFormat("(pid == %@) && (%K == %@)", {NSNumber::numberWithInt(42), "name", "Terminal"});
  ASSERT_NE(predicate, nullptr);
  EXPECT_TRUE(predicate->evaluateWithObject(*record()));
  // An empty NSAny stands for nil. The record has a pid, so the comparison parses but does not
  // hold.
  auto absent = NSPredicate::predicateWithFormat("pid == %@", {NSAny()});
  ASSERT_NE(absent, nullptr);
  EXPECT_FALSE(absent->evaluateWithObject(*record()));
  auto nilKey = NSPredicate::predicateWithFormat("missing == %@", {NSAny()});
  EXPECT_TRUE(nilKey->evaluateWithObject(nullptr));  // every key of an absent object is nil
}

TEST(NSPredicate, RefusesWhatDoesNotParse) {
  // Among these, a key alone is not a condition, AND is reserved and cannot serve as a key, and 1e
  // lacks the digits of its exponent.
  for (const char* format : {"", "pid", "pid ==", "== 4", "pid == 4 &&", "(pid == 4", "pid == 4)", "pid === 4",
                             "pid == 'open", "pid == 4 pid == 5", "pid == %d", "pid == 12abc", "AND == 4",
                             "pid == 'bad \\q escape'", "pid == 1e"}) {
    EXPECT_EQ(NSPredicate::predicateWithFormat(format), nullptr) << format;
  }
  EXPECT_EQ(NSPredicate::predicateWithFormat("pid == %@"), nullptr);  // too few arguments
  EXPECT_EQ(NSPredicate::predicateWithFormat("pid == 1", {NSAny("extra")}), nullptr);  // too many
  // A key has to be text, so a number in place of %K is refused.
  EXPECT_EQ(NSPredicate::predicateWithFormat("%K == 1", {NSNumber::numberWithInt(1)}), nullptr);
  // The parentheses balance, so it is the depth of 1000 that gets this refused.
  std::string deep(1000, '(');
  EXPECT_EQ(NSPredicate::predicateWithFormat(deep + "pid == 1" + std::string(1000, ')')), nullptr);
  std::string longChain = "pid == 1";
  // Gives 5001 comparisons in all, each valid by itself; the length of the chain is what is
  // refused.
  for (int i = 0; i < 5000; ++i) longChain += " && pid == 1";
  EXPECT_EQ(NSPredicate::predicateWithFormat(longChain), nullptr);
}

TEST(NSPredicate, FiltersRecordsInTheirOrder) {
  std::vector<std::shared_ptr<NSDictionary>> records;
  for (int pid : {1, 2, 1, 3, 1})
    records.push_back(NSDictionary::dictionaryWithEntries({{"pid", NSNumber::numberWithInt(pid)}, {"n", NSNumber::numberWithInt(static_cast<int>(records.size()))}}));
  // A null record reads as one whose keys are all nil, so pid == 1 drops it, while the constant
  // true predicate keeps it and returns all 6 entries.
  records.push_back(nullptr);
  auto kept = filteredArrayUsingPredicate(records, *NSPredicate::predicateWithFormat("pid == 1"));
  ASSERT_EQ(kept.size(), 3u);
  // Compares pointers: the result holds the same record objects, from positions 0, 2 and 4, and
  // not copies.
  EXPECT_EQ(kept[0], records[0]);
  EXPECT_EQ(kept[1], records[2]);
  EXPECT_EQ(kept[2], records[4]);
  EXPECT_EQ(filteredArrayUsingPredicate(records, *NSPredicate::predicateWithValue(true)).size(), records.size());
  EXPECT_TRUE(filteredArrayUsingPredicate(records, *NSPredicate::predicateWithValue(false)).empty());
}

}  // namespace
