/*
 * Checks how calendar text is folded, read into events and tested for well-formed times. The fold
 * test sends a text of about three million bytes through scanCalendarText, splits the result with
 * physicalLines, and joins it again by its own simple rule to compare it with the input. The other
 * tests feed small texts or single values and compare the fields or verdicts that come back. The
 * tests share no state, so they can run in any order.
 */
#include "platform/eventkit/detail/CalendarText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zrkeel::platform::eventkit::isTimeListValue;
using zrkeel::platform::eventkit::kFoldedLineLength;
using zrkeel::platform::eventkit::scanCalendarText;
using zrkeel::platform::eventkit::unescapeText;

// The physical lines of the text, each without its line break.
std::vector<std::string> physicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A break at the very end leaves start equal to the size, so no empty last line is added; empty
  // lines in between are kept.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// libical's line reader slows down with the square of a line's length: long lines are
// folded, and unfold to exactly what they were.
TEST(CalendarText, FoldsLongLinesSoThatTheyUnfoldToTheSameText) {
  std::string notes;
  // The counter varies the word lengths, and \xC3\xA9 is one character in two bytes, so the
  // comparison below covers multibyte text too.
  for (int i = 0; notes.size() < 3'000'000; ++i) notes += "word" + std::to_string(i) + " \xC3\xA9 ";
  const std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:u\r\nDESCRIPTION:" + notes +
                           "\r\nSUMMARY:short\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  auto scanned = scanCalendarText(text);
  std::string unfolded;
  for (const std::string& line : physicalLines(scanned.folded)) {
    EXPECT_LE(line.size(), kFoldedLineLength);
    // Only the first space marks a continuation; a second one belongs to the text and has to
    // survive.
    if (!line.empty() && line[0] == ' ') {
      unfolded += line.substr(1);
    } else {
      unfolded += (unfolded.empty() ? "" : "\n") + line;
    }
  }
  EXPECT_EQ(unfolded, "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:u\nDESCRIPTION:" + notes +
                          "\nSUMMARY:short\nEND:VEVENT\nEND:VCALENDAR");
  // Stops the test here on a wrong count, since events[0] is read next.
  ASSERT_EQ(scanned.events.size(), 1u);
  EXPECT_EQ(scanned.events[0].notes, notes);
  EXPECT_EQ(scanned.events[0].title, "short");
  // Short lines are left as they are, line breaks included.
  const std::string plain = "BEGIN:VCALENDAR\nX-A:b\r\n c\r\nEND:VCALENDAR\n";
  EXPECT_EQ(scanCalendarText(plain).folded, plain);
}

TEST(CalendarText, KeepsEachEventsTextsExactlyAndOnlyThoseOfTheEventItself) {
  // In the folded description the break and one space go and the second space stays, giving
  // "folded across lines". The quoted colon in en:GB must not start the value.
  const std::string text =
      "BEGIN:VCALENDAR\r\n"
      "BEGIN:VEVENT\r\nUID:one\r\nSUMMARY:  two spaces\\, a comma\\; \\\\ and\\nlines\r\nLOCATION:\r\n"
      "DESCRIPTION;LANGUAGE=\"en:GB\":folded\r\n  across lines\r\n"
      "BEGIN:VALARM\r\nDESCRIPTION:the alarm's\r\nEND:VALARM\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:two\r\nDTSTART:2027031X\r\nEND:VEVENT\r\n"
      "BEGIN:VTODO\r\nSUMMARY:not an event\r\nEND:VTODO\r\n"
      "END:VCALENDAR\r\n";
  auto events = scanCalendarText(text).events;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].uid, "one");
  EXPECT_EQ(events[0].title, "  two spaces, a comma; \\ and\nlines");
  EXPECT_EQ(events[0].location, "");
  EXPECT_EQ(events[0].notes, "folded across lines");
  EXPECT_FALSE(events[0].malformedTime);
  EXPECT_EQ(events[1].uid, "two");
  // A missing SUMMARY gives no title at all, unlike the empty LOCATION above, which gives an empty
  // string.
  EXPECT_FALSE(events[1].title);
  EXPECT_TRUE(events[1].malformedTime);
  EXPECT_EQ(unescapeText("\\N\\x"), "\n\\x");  // unknown escapes stay as written
}

TEST(CalendarText, TellsTimeValuesFromMalformedOnes) {
  struct Case {
    const char* value;
    // With periods false a start/duration pair is refused: the same PT1H value appears below with
    // both outcomes.
    bool periods, valid;
  };
  const Case cases[] = {
      {"20270301", false, true},
      {"20270301T093000", false, true},
      {"20270301T093000Z", false, true},
      {"20270301T093000Z,20270308T093000Z", false, true},
      {"20270301T090000Z/PT1H", true, true},
      {"20270301T090000Z/20270301T100000Z", true, true},
      {"20270301T090000Z/PT1H", false, false},
      {"2027031X", false, false},
      {"20270230", false, false},  // February 30
      {"20270301T250000", false, false},
      {"2027-03-01", false, false},
      {"20270301T0930", false, false},
      {"20270301,", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isTimeListValue(c.value, c.periods), c.valid) << c.value;
}

}  // namespace
