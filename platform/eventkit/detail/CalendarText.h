#pragma once

// One pass over a calendar file's text before libical reads it, for what libical does
// not do well: its line reader slows down with the square of a line's length (this pass
// folds long lines, which reads the same), it trims the leading white space of text
// values and drops empty ones (this pass keeps each event's texts exactly), and it reads
// a malformed date such as 2027031X as some other date (this pass finds them).
// Linear in the text's size. Private to the platform layer.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zrkeel::platform::eventkit {

// What the text of one VEVENT of a calendar says, in its own words.
struct EventText {
  std::optional<std::string> uid;  // as written, to pair the event with libical's
  // SUMMARY, LOCATION and DESCRIPTION exactly, escapes undone (an empty value is an
  // empty text); absent when the event has none.
  std::optional<std::string> title, location, notes;
  // A DTSTART, DTEND, DUE, RECURRENCE-ID, EXDATE or RDATE whose value is not a list of
  // dates, date-times or periods: the event cannot be read as its author meant.
  bool malformedTime = false;
  // Its lines in the folded text, from its BEGIN line to the end of its END line.
  std::size_t begin = 0, end = 0;
};

struct CalendarText {
  std::string folded;              // the text with no physical line longer than kFoldedLineLength
  std::vector<EventText> events;   // the VEVENTs of the top-level calendars, in file order
  // One calendar is all the text holds, and each component in it ends with an END line
  // of its own name: each event's lines then read alone as they read inside the calendar.
  bool eventsStandAlone = false;
};

inline constexpr std::size_t kFoldedLineLength = 1000;

CalendarText scanCalendarText(std::string_view text);

// A TEXT value with its escapes undone (\\ \; \, \n \N).
std::string unescapeText(std::string_view value);

// Whether the value is a comma-separated list of dates (20270301), date-times
// (20270301T090000, with Z for UTC) or, where periods are allowed, periods
// (start/end or start/duration), each of existing calendar dates and clock times.
bool isTimeListValue(std::string_view value, bool periodsAllowed);

}  // namespace zrkeel::platform::eventkit
