/*
 * Converts rectangles to dictionaries and back, and checks which dictionaries are refused. Reading
 * returns a flag and writes through a pointer, so the tests start from a rectangle with a
 * recognisable value and look at both the flag and the rectangle.
 */
#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"

#include <gtest/gtest.h>

#include "zrkeel/platform/foundation/NSNumber.h"

namespace {

// A value that no test stores. If it is still there after a failed read, the output was not partly
// written.
constexpr CGRect kUntouched{{-7, -7}, {-7, -7}};

TEST(CGRectDictionary, RoundTrips) {
  // These numbers are exact in binary floating point, so the comparisons can be for equality.
  CGRect rect{{-1280.5, 20}, {1280, 1024.25}};
  auto dict = CGRectCreateDictionaryRepresentation(rect);
  ASSERT_EQ(dict->count(), 4u);
  EXPECT_EQ(dict->objectForKey("X").asNumber()->doubleValue(), -1280.5);
  EXPECT_EQ(dict->objectForKey("Height").asNumber()->doubleValue(), 1024.25);
  CGRect read = kUntouched;
  EXPECT_TRUE(CGRectMakeWithDictionaryRepresentation(dict, &read));
  EXPECT_EQ(read, rect);
}

TEST(CGRectDictionary, ReadsAnyNumbersAndIgnoresOtherKeys) {
  auto dict = NSDictionary::dictionaryWithEntries({{"X", NSNumber::numberWithInt(1)},
                                                   {"Y", NSNumber::numberWithUnsignedInt(2)},
                                                   {"Width", NSNumber::numberWithLongLong(3)},
                                                   {"Height", NSNumber::numberWithFloat(4.5f)},
                                                   {"Extra", "ignored"}});
  // Integer and float numbers of different kinds must all be read as doubles, and the fifth key
  // must not make the read fail.
  CGRect read = kUntouched;
  EXPECT_TRUE(CGRectMakeWithDictionaryRepresentation(dict, &read));
  EXPECT_EQ(read, CGRectMake(1, 2, 3, 4.5));
}

TEST(CGRectDictionary, RefusesWhatIsNotARectangle) {
  // Hands out a fresh set of good entries each time, so every bad dictionary differs from it in
  // exactly one key.
  auto complete = [] {
    return NSDictionary::Entries{{"X", NSNumber::numberWithInt(1)},
                                 {"Y", NSNumber::numberWithInt(2)},
                                 {"Width", NSNumber::numberWithInt(3)},
                                 {"Height", NSNumber::numberWithInt(4)}};
  };
  // A null dictionary, an empty one, three faults for each of four keys and the lowercase keys
  // make 2 + 12 + 1 = 15 cases.
  std::vector<std::shared_ptr<NSDictionary>> bad{nullptr, NSDictionary::dictionary()};
  for (const char* key : {"X", "Y", "Width", "Height"}) {
    auto missing = complete();
    missing.erase(key);
    bad.push_back(NSDictionary::dictionaryWithEntries(missing));
    auto text = complete();
    text[key] = "1";
    bad.push_back(NSDictionary::dictionaryWithEntries(text));
    auto nested = complete();
    nested[key] = NSDictionary::dictionary();
    bad.push_back(NSDictionary::dictionaryWithEntries(nested));
  }
  auto lowercase = NSDictionary::dictionaryWithEntries({{"x", NSNumber::numberWithInt(1)},
                                                        {"y", NSNumber::numberWithInt(2)},
                                                        {"width", NSNumber::numberWithInt(3)},
                                                        {"height", NSNumber::numberWithInt(4)}});
  bad.push_back(lowercase);
  for (std::size_t i = 0; i < bad.size(); ++i) {
    CGRect read = kUntouched;
    EXPECT_FALSE(CGRectMakeWithDictionaryRepresentation(bad[i], &read)) << "case " << i;
    EXPECT_EQ(read, kUntouched) << "case " << i;
  }
  // Here the dictionary is good and the missing output pointer alone causes the refusal.
  EXPECT_FALSE(CGRectMakeWithDictionaryRepresentation(NSDictionary::dictionaryWithEntries(complete()), nullptr));
}

}  // namespace
