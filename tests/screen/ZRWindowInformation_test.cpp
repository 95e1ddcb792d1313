/*
 * Checks how ZRWindowInformationImpl answers from one window dictionary, both through its methods
 * and through valueForKey(). completeEntry() supplies values that all differ from the defaults; a
 * test then keeps, removes or replaces some of them and builds a record from the result. A missing
 * key and a value of the wrong kind lead to the same default: false, the zero rectangle, a new
 * number 0 or "<No Name>". Stored numbers are handed back as the same objects, so several
 * comparisons are on pointers.
 */
#include "zrkeel/ZRWindowInformation.h"

#include <gtest/gtest.h>

#include <functional>

#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"
#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "zrkeel/platform/foundation/NSArray.h"
#include "zrkeel/platform/foundation/NSValue.h"
#include "tests/support/FailingAllocations.h"

namespace {

NSDictionary::Entries completeEntry() {
  return {
      {kCGWindowNumber, NSNumber::numberWithUnsignedInt(0x400001)},
      {kCGWindowOwnerPID, NSNumber::numberWithInt(4242)},
      {kCGWindowName, "Terminal — ~"},
      {kCGWindowBounds, CGRectCreateDictionaryRepresentation(CGRectMake(10, 20, 640, 480))},
      {kCGWindowIsOnscreen, NSNumber::numberWithBool(true)},
      {kCGWindowAlpha, NSNumber::numberWithDouble(0.75)},
      {kCGWindowLayer, NSNumber::numberWithInt(3)},
  };
}

// The entries are taken by value, so a caller's map stays as it was and can be changed for the
// next record.
ZRWindowInformationImpl record(NSDictionary::Entries entries) {
  return ZRWindowInformationImpl(NSDictionary::dictionaryWithEntries(std::move(entries)));
}

// A default number: a new 0 made with numberWithInt.
void expectDefaultNumber(const std::shared_ptr<NSNumber>& n, const std::string& what) {
  // On null, ASSERT_NE returns from this helper only, which keeps the two lines below from using
  // the pointer; the calling test goes on.
  ASSERT_NE(n, nullptr) << what;
  EXPECT_EQ(n->kind(), NSNumber::Kind::Signed) << what;
  EXPECT_EQ(n->intValue(), 0) << what;
}

TEST(ZRWindowInformationImpl, AnswersWhatTheEntryStores) {
  // The map is kept next to the dictionary made from it so that the numbers put in can be compared
  // with the ones answered. Comparing shared pointers checks identity, so an equal copy would
  // fail.
  auto entry = completeEntry();
  auto dictionary = NSDictionary::dictionaryWithEntries(entry);
  ZRWindowInformationImpl info(dictionary);
  EXPECT_EQ(info.dictionary(), dictionary);
  EXPECT_TRUE(info.isOnscreen());
  EXPECT_EQ(info.windowFrame(), CGRectMake(10, 20, 640, 480));
  // The numbers are the stored objects themselves.
  EXPECT_EQ(info.pid(), entry[kCGWindowOwnerPID].asNumber());
  EXPECT_EQ(info.windowAlpha(), entry[kCGWindowAlpha].asNumber());
  EXPECT_EQ(info.windowLevel(), entry[kCGWindowLayer].asNumber());
  EXPECT_EQ(info.windowNumber(), entry[kCGWindowNumber].asNumber());
  EXPECT_EQ(info.windowName(), "Terminal — ~");
}

// Pairs a key with the check for the method that reads it, so that a loop can remove the key and
// run the matching check.
struct MissingKey {
  std::string key;
  std::function<void(const ZRWindowInformation&)> expectDefault;
};

TEST(ZRWindowInformationImpl, AMissingKeyGivesTheOperationsDefault) {
  const MissingKey cases[] = {
      {kCGWindowIsOnscreen, [](const ZRWindowInformation& i) { EXPECT_FALSE(i.isOnscreen()); }},
      {kCGWindowBounds, [](const ZRWindowInformation& i) { EXPECT_EQ(i.windowFrame(), NSZeroRect); }},
      {kCGWindowOwnerPID, [](const ZRWindowInformation& i) { expectDefaultNumber(i.pid(), "pid"); }},
      {kCGWindowAlpha, [](const ZRWindowInformation& i) { expectDefaultNumber(i.windowAlpha(), "alpha"); }},
      {kCGWindowLayer, [](const ZRWindowInformation& i) { expectDefaultNumber(i.windowLevel(), "level"); }},
      {kCGWindowNumber, [](const ZRWindowInformation& i) { expectDefaultNumber(i.windowNumber(), "number"); }},
      {kCGWindowName, [](const ZRWindowInformation& i) { EXPECT_EQ(i.windowName(), "<No Name>"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto entry = completeEntry();
    entry.erase(c.key);
    auto info = record(entry);
    c.expectDefault(info);
    // The other operations still answer the entry.
    if (c.key != kCGWindowName) {
      // The name and the process identifier stand for the rest: unless one of them is the key
      // removed, it must still answer the stored value.
      EXPECT_EQ(info.windowName(), "Terminal — ~");
    }
    if (c.key != kCGWindowOwnerPID) {
      EXPECT_EQ(info.pid()->intValue(), 4242);
    }
  }
}

TEST(ZRWindowInformationImpl, AnAbsentOrEmptyDictionaryGivesEveryDefault) {
  for (auto dictionary : {std::shared_ptr<NSDictionary>(), NSDictionary::dictionary()}) {
    ZRWindowInformationImpl info(dictionary);
    EXPECT_FALSE(info.isOnscreen());
    EXPECT_EQ(info.windowFrame(), NSZeroRect);
    expectDefaultNumber(info.pid(), "pid");
    expectDefaultNumber(info.windowAlpha(), "alpha");
    expectDefaultNumber(info.windowLevel(), "level");
    expectDefaultNumber(info.windowNumber(), "number");
    EXPECT_EQ(info.windowName(), "<No Name>");
    // Each answer is a new number.
    EXPECT_NE(info.pid(), info.pid());
  }
}

TEST(ZRWindowInformationImpl, AnEmptyNameIsTheEmptyText) {
  auto entry = completeEntry();
  // The empty text is a stored value and is not replaced by "<No Name>", which stands for a
  // missing or unsuitable one.
  entry[kCGWindowName] = "";
  EXPECT_EQ(record(entry).windowName(), "");
}

TEST(ZRWindowInformationImpl, BoundsThatAreNotARectangleGiveTheZeroRectangle) {
  // Starting from a valid representation and spoiling one field shows that a single missing or
  // non-numeric component rejects the whole rectangle; the remaining fields are not used with a 0
  // filled in.
  auto withoutHeight = CGRectCreateDictionaryRepresentation(CGRectMake(1, 2, 3, 4))->entries();
  withoutHeight.erase("Height");
  auto textWidth = CGRectCreateDictionaryRepresentation(CGRectMake(1, 2, 3, 4))->entries();
  textWidth["Width"] = "3";
  // Even an NSValue that holds a proper rectangle is refused, since the bounds are expected in
  // their dictionary form.
  const NSAny notRectangles[] = {
      "{{1, 2}, {3, 4}}",
      NSNumber::numberWithInt(4),
      NSValue::valueWithRect(CGRectMake(1, 2, 3, 4)),
      NSArray::arrayWithObjects({NSNumber::numberWithInt(1), NSNumber::numberWithInt(2)}),
      NSDictionary::dictionary(),
      NSDictionary::dictionaryWithEntries(withoutHeight),
      NSDictionary::dictionaryWithEntries(textWidth),
  };
  for (const auto& bounds : notRectangles) {
    auto entry = completeEntry();
    entry[kCGWindowBounds] = bounds;
    EXPECT_EQ(record(entry).windowFrame(), NSZeroRect);
  }
}

TEST(ZRWindowInformationImpl, AValueOfTheWrongKindCountsAsMissing) {
  auto entry = completeEntry();
  // Text is not converted: "YES" does not become true, and "4242" is not read as a process
  // identifier.
  entry[kCGWindowIsOnscreen] = "YES";
  entry[kCGWindowOwnerPID] = "4242";
  entry[kCGWindowAlpha] = NSDictionary::dictionary();
  entry[kCGWindowLayer] = NSArray::array();
  entry[kCGWindowNumber] = NSValue::valueWithPoint({1, 2});
  entry[kCGWindowName] = NSNumber::numberWithInt(7);
  auto info = record(entry);
  EXPECT_FALSE(info.isOnscreen());
  expectDefaultNumber(info.pid(), "pid");
  expectDefaultNumber(info.windowAlpha(), "alpha");
  expectDefaultNumber(info.windowLevel(), "level");
  expectDefaultNumber(info.windowNumber(), "number");
  EXPECT_EQ(info.windowName(), "<No Name>");
}

TEST(ZRWindowInformationImpl, NumbersOfAnyKindAreAnsweredAsStored) {
  auto entry = completeEntry();
  entry[kCGWindowIsOnscreen] = NSNumber::numberWithInt(2);  // boolValue of a number
  // This is 2^32 + 5, which would come back as 5 if it were narrowed to 32 bits on the way.
  entry[kCGWindowNumber] = NSNumber::numberWithUnsignedLongLong(0x100000005ull);
  // The kind stays Signed although the complete entry stores alpha as a double, so the stored kind
  // must be kept.
  entry[kCGWindowAlpha] = NSNumber::numberWithInt(1);
  auto info = record(entry);
  EXPECT_TRUE(info.isOnscreen());
  EXPECT_EQ(info.windowNumber()->unsignedLongLongValue(), 0x100000005ull);
  EXPECT_EQ(info.windowAlpha()->kind(), NSNumber::Kind::Signed);
  // The existing record was built from a copy of the map, so the change needs a new record to
  // show.
  entry[kCGWindowIsOnscreen] = NSNumber::numberWithDouble(0.0);
  EXPECT_FALSE(record(entry).isOnscreen());
}

TEST(ZRWindowInformation, KeyValueReadingAnswersTheOperations) {
  auto entry = completeEntry();
  auto dictionary = NSDictionary::dictionaryWithEntries(entry);
  ZRWindowInformationImpl info(dictionary);
  EXPECT_TRUE(info.valueForKey("isOnscreen").isEqual(NSNumber::numberWithBool(true)));
  EXPECT_EQ(info.valueForKey("isOnscreen").asNumber()->kind(), NSNumber::Kind::Bool);
  // The rectangle has to be boxed in an NSValue to be returned as an object, while the numbers
  // below come out as the stored objects themselves.
  ASSERT_NE(info.valueForKey("windowFrame").asValue(), nullptr);
  EXPECT_EQ(info.valueForKey("windowFrame").asValue()->rectValue(), CGRectMake(10, 20, 640, 480));
  EXPECT_EQ(info.valueForKey("pid").asNumber(), entry[kCGWindowOwnerPID].asNumber());
  EXPECT_EQ(info.valueForKey("windowAlpha").asNumber(), entry[kCGWindowAlpha].asNumber());
  EXPECT_EQ(info.valueForKey("windowLevel").asNumber(), entry[kCGWindowLayer].asNumber());
  EXPECT_EQ(info.valueForKey("windowNumber").asNumber(), entry[kCGWindowNumber].asNumber());
  EXPECT_EQ(info.valueForKey("windowName").asString()->UTF8String(), "Terminal — ~");
  EXPECT_EQ(info.valueForKey("dictionary").asDictionary(), dictionary);
  EXPECT_TRUE(info.valueForKey("kCGWindowOwnerPID").isNil());  // the operations' names, not the keys
  EXPECT_TRUE(info.valueForKey("nothing").isNil());

  // Missing keys read as the defaults the operations give.
  ZRWindowInformationImpl empty(nullptr);
  EXPECT_TRUE(empty.valueForKey("isOnscreen").isEqual(NSNumber::numberWithBool(false)));
  EXPECT_TRUE(empty.valueForKey("windowAlpha").isEqual(NSNumber::numberWithInt(0)));
  EXPECT_EQ(empty.valueForKey("windowName").asString()->UTF8String(), "<No Name>");
  EXPECT_TRUE(empty.valueForKey("dictionary").isNil());
}

// A default number and key-value answers need memory: without it they are absent (nil),
// never an exception.
TEST(ZRWindowInformationImpl, RefusedMemoryGivesTheAnswerOrAbsent) {
  using namespace zrkeel::testing;
  // Both records are made before memory is refused, so the refusals fall on the reads alone.
  const auto empty = record({});
  const auto complete = record(completeEntry());
  // A default number is a new object on each call, so answers are compared by value, after both
  // are known to exist.
  auto sameNumber = [](const auto& a, const auto& b) { return a && b && a->isEqualToNumber(*b); };
  EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault([&] { return empty.pid(); }, sameNumber, isAbsent), 0u);
  // The flag and the frame must be boxed and the name turned into an object, so these reads can
  // need memory even though the entry is complete.
  const std::string keys[] = {"isOnscreen", "windowFrame", "windowName"};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_GT(expectEachRefusalGivesTheAnswerOrTheDefault(
                  [&] { return complete.valueForKey(key); },
                  [](const NSAny& a, const NSAny& b) { return a.isEqual(b); },
                  // nil, or what the operation itself gives without memory: the empty name
                  [](const NSAny& a) { return a.isNil() || (a.asString() && a.asString()->length() == 0); }),
              0u);
  }
}

}  // namespace
