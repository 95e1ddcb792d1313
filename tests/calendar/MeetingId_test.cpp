#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "calendar/MeetingId.h"
#include "zrkeel/ZRMeetingEvent.h"

namespace {

struct Case {
  const char* text;
  std::optional<std::string> expected;
};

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

// Applications only receive records: they cannot make one, nor the key the library makes
// them with (the fields of records are checked through the search).
static_assert(!std::is_default_constructible_v<ZRMeetingEvent>);
static_assert(!std::is_constructible_v<ZRMeetingEvent, std::string, std::optional<std::string>,
                                       std::optional<std::string>, std::optional<NSDate>>);
static_assert(!std::is_default_constructible_v<ZRMeetingEvent::Key>);

}  // namespace
