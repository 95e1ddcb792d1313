// NSAny, NSDictionary, NSArray and key-value reading.
#include <gtest/gtest.h>

#include "zrkeel/platform/foundation/NSArray.h"
#include "zrkeel/platform/foundation/NSDictionary.h"
#include "zrkeel/platform/foundation/NSNumber.h"
#include "zrkeel/platform/foundation/NSValue.h"

namespace {

TEST(NSAny, HoldsOneObjectOrNil) {
  EXPECT_TRUE(NSAny().isNil());
  EXPECT_TRUE(NSAny(nullptr).isNil());
  EXPECT_TRUE(NSAny(std::shared_ptr<NSNumber>()).isNil());
  // A null text pointer counts as nil, whereas the empty text in the next check is an object.
  EXPECT_TRUE(NSAny(static_cast<const char*>(nullptr)).isNil());
  EXPECT_FALSE(NSAny("").isNil());

  auto number = NSNumber::numberWithInt(7);
  NSAny held(number);
  // This compares shared pointers, not numeric values. The accessors for the other kinds answer
  // null instead of converting.
  EXPECT_EQ(held.asNumber(), number);  // the same object
  EXPECT_EQ(held.asString(), nullptr);
  EXPECT_EQ(held.asDictionary(), nullptr);
  EXPECT_EQ(held.asArray(), nullptr);
  EXPECT_EQ(held.asValue(), nullptr);

  NSAny text("naïve");
  ASSERT_NE(text.asString(), nullptr);
  EXPECT_EQ(text.asString()->UTF8String(), "naïve");
  EXPECT_EQ(text.asNumber(), nullptr);
}

TEST(NSAny, ComparesLikeIsEqual) {
  // Numbers compare by value, whichever type they were made from, so 1, 1.0 and true are equal. A
  // number and a text never match here, even when they print alike.
  EXPECT_TRUE(NSAny(NSNumber::numberWithInt(1)).isEqual(NSNumber::numberWithDouble(1.0)));
  EXPECT_TRUE(NSAny(NSNumber::numberWithBool(true)).isEqual(NSNumber::numberWithInt(1)));
  EXPECT_FALSE(NSAny(NSNumber::numberWithInt(1)).isEqual(NSAny("1")));
  EXPECT_TRUE(NSAny("a").isEqual(NSAny(NSString("a"))));
  EXPECT_FALSE(NSAny("a").isEqual(NSAny("A")));
  EXPECT_TRUE(NSAny().isEqual(NSAny()));
  EXPECT_FALSE(NSAny().isEqual(NSAny("")));
  EXPECT_TRUE(NSAny(NSValue::valueWithRect({{1, 2}, {3, 4}})).isEqual(NSValue::valueWithRect({{1, 2}, {3, 4}})));
  // Equality goes down through both containers: a and b hold separate arrays whose second
  // elements, 2 and 2.0, are equal by value. The array in c is one element shorter.
  auto a = NSDictionary::dictionaryWithEntries({{"k", NSArray::arrayWithObjects({"x", NSNumber::numberWithInt(2)})}});
  auto b = NSDictionary::dictionaryWithEntries({{"k", NSArray::arrayWithObjects({"x", NSNumber::numberWithDouble(2)})}});
  auto c = NSDictionary::dictionaryWithEntries({{"k", NSArray::arrayWithObjects({"x"})}});
  EXPECT_TRUE(NSAny(a).isEqual(b));
  EXPECT_FALSE(NSAny(a).isEqual(c));
}

TEST(NSDictionary, AnswersItsObjectsAndNilForMissingKeys) {
  auto number = NSNumber::numberWithInt(5);
  NSDictionary d{{"number", number}, {"text", "value"}, {"nothing", nullptr}};
  EXPECT_EQ(d.count(), 2u);  // nil makes no entry
  EXPECT_EQ(d.objectForKey("number").asNumber(), number);
  EXPECT_EQ(d.objectForKey("text").asString()->UTF8String(), "value");
  // A key given with nil and a key never given look the same to the caller, since the first left
  // no entry behind.
  EXPECT_TRUE(d.objectForKey("nothing").isNil());
  EXPECT_TRUE(d.objectForKey("missing").isNil());
  // These keys were entered in alphabetical order, so this check does not tell insertion order
  // from sorted order.
  EXPECT_EQ(d.allKeys(), (std::vector<std::string>{"number", "text"}));
  EXPECT_EQ(d.valueForKey("number").asNumber(), number);
  EXPECT_EQ(NSDictionary::dictionary()->count(), 0u);

  // Objects and keys are paired by position, and the shorter list decides: "c" has no key and is
  // left out.
  auto paired = NSDictionary::dictionaryWithObjects({NSAny("a"), NSAny("b"), NSAny("c")}, {"1", "2"});
  EXPECT_EQ(paired->count(), 2u);
  EXPECT_EQ(paired->objectForKey("2").asString()->UTF8String(), "b");
}

TEST(NSDictionary, ReadsKeyPathsThroughNestedDictionaries) {
  auto inner = NSDictionary::dictionaryWithEntries({{"Width", NSNumber::numberWithInt(640)}});
  auto outer = NSDictionary::dictionaryWithEntries({{"bounds", inner}, {"name", "n"}});
  // The path is taken one key at a time: bounds yields the inner dictionary, whose Width is 640.
  // Without a dot, as in the next check, it acts as a plain key.
  EXPECT_EQ(outer->valueForKeyPath("bounds.Width").asNumber()->intValue(), 640);
  EXPECT_EQ(outer->valueForKeyPath("bounds").asDictionary(), inner);
  EXPECT_TRUE(outer->valueForKeyPath("bounds.Height").isNil());
  EXPECT_TRUE(outer->valueForKeyPath("name.length").isNil());  // a text is not a dictionary
  // A missing first step ends in nil rather than failing at the second one.
  EXPECT_TRUE(outer->valueForKeyPath("missing.Width").isNil());
}

TEST(NSArray, KeepsOrderAndLeavesOutNil) {
  // The nil in the middle leaves no gap, so the number given third is found at index 1.
  NSArray a{NSAny("one"), NSAny(), NSAny(NSNumber::numberWithInt(2))};
  ASSERT_EQ(a.count(), 2u);
  EXPECT_EQ(a.objectAtIndex(0).asString()->UTF8String(), "one");
  EXPECT_EQ(a.objectAtIndex(1).asNumber()->intValue(), 2);
  // An index equal to the count answers nil.
  EXPECT_TRUE(a.objectAtIndex(2).isNil());
  std::size_t n = 0;
  // Counting only objects that are not nil checks that iteration, like count(), meets two real
  // elements.
  for (const NSAny& object : a) n += object.isNil() ? 0 : 1;
  EXPECT_EQ(n, 2u);
  EXPECT_TRUE(a.isEqualToArray(NSArray{NSAny("one"), NSAny(NSNumber::numberWithDouble(2))}));
  EXPECT_FALSE(a.isEqualToArray(NSArray{NSAny("one")}));
  EXPECT_EQ(NSArray::array()->count(), 0u);
}

}  // namespace
