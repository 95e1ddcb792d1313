/*
 * Scans iCalendar text in one pass. A line reader joins folded lines into logical ones for the
 * scan and, as it goes, appends the same text with long lines cut to the output. The scan keeps a
 * stack of open components and collects the texts of events lying directly in a top-level
 * calendar, checking their times on the way. Event positions are offsets into the folded output,
 * not into the input.
 */
#include "platform/eventkit/detail/CalendarText.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace zrkeel::platform::eventkit {
namespace {

bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The caller must have checked that the text is all digits; the callers here pass at most four, so
// the sum cannot overflow.
int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// The order of the tests matters: digits before number(), and the month's range before GLib is
// asked for its length. 20240229 passes, while 20230229 fails because that February has 28 days.
bool isDate(std::string_view s) {
  if (s.size() != 8 || !digits(s)) return false;
  int year = number(s.substr(0, 4)), month = number(s.substr(4, 2)), day = number(s.substr(6, 2));
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
         day <= g_date_get_days_in_month(static_cast<GDateMonth>(month), static_cast<GDateYear>(year));
}

// A final Z is dropped only at the full 16 characters, leaving 15 to check. Second 60 passes, as a
// leap second: 20161231T235960Z.
bool isDateTime(std::string_view s) {
  if (s.size() == 16 && s.back() == 'Z') s.remove_suffix(1);
  if (s.size() != 15 || s[8] != 'T' || !isDate(s.substr(0, 8)) || !digits(s.substr(9))) return false;
  return number(s.substr(9, 2)) <= 23 && number(s.substr(11, 2)) <= 59 && number(s.substr(13, 2)) <= 60;
}

bool isDuration(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.size() < 3 || s[0] != 'P') return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return (c >= '0' && c <= '9') || std::strchr("WDTHMS", c); });
}

// The name of a content line and where its value starts (after the first colon outside
// quoted parameter values); npos when the line has no value part.
std::size_t valueStart(std::string_view line) {
  // In ATTENDEE;CN="a:b":x the colon at index 14 is quoted, so the one at 17 counts and the result
  // is 18. A line that ends in its colon gives the line's size, hence an empty value rather than
  // npos.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && line[i] == ':') return i + 1;
  }
  return std::string_view::npos;
}

std::string_view nameOf(std::string_view line) {
  return line.substr(0, std::min(line.find_first_of(";:"), line.size()));
}

// Lengths are compared first because the view need not end in a null byte.
bool is(std::string_view a, const char* b) {
  std::size_t n = std::strlen(b);
  return a.size() == n && g_ascii_strncasecmp(a.data(), b, n) == 0;
}

// Reads the logical lines of the text (folded lines joined), and writes the text back
// with long physical lines folded.
class LineReader {
 public:
  explicit LineReader(std::string_view text, std::string* folded) : text_(text), folded_(folded) {}

  // The next logical line, without its line break; false at the end.
  bool next(std::string* line) {
    if (position_ >= text_.size()) return false;
    line->clear();
    bool first = true;
    while (position_ < text_.size()) {
      std::size_t end = text_.find('\n', position_);
      std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
      std::string_view physical = text_.substr(position_, next - position_);
      // The line that ends the loop is not consumed: position_ still points at it, so the next
      // call starts there.
      if (!first && (physical.empty() || (physical[0] != ' ' && physical[0] != '\t'))) break;
      copyFolded(physical);
      std::string_view content = physical;
      if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
      if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
      // Only the one blank that marks the continuation goes; further blanks belong to the value.
      if (!first) content.remove_prefix(1);
      line->append(content);
      position_ = next;
      first = false;
    }
    return true;
  }

 private:
  // Copies the physical line, cut into pieces joined by a line break and a space, which an
  // unfolding reader joins back exactly.
  void copyFolded(std::string_view physical) {
    std::size_t breakLength = 0;
    if (!physical.empty() && physical.back() == '\n') ++breakLength;
    if (physical.size() > breakLength && physical[physical.size() - breakLength - 1] == '\r') ++breakLength;
    std::string_view content = physical.substr(0, physical.size() - breakLength);
    constexpr std::size_t kPiece = kFoldedLineLength - 1;  // and the space that continues it
    // With a limit of 10, 25 bytes are cut into 9, 9 and 7; the added space brings the middle line
    // to 10.
    while (content.size() > kFoldedLineLength) {
      folded_->append(content.substr(0, kPiece));
      folded_->append("\r\n ");
      content.remove_prefix(kPiece);
    }
    folded_->append(content);
    folded_->append(physical.substr(physical.size() - breakLength));
  }

  std::string_view text_;
  std::string* folded_;
  std::size_t position_ = 0;
};

}  // namespace

// One pass from left to right, so an escaped backslash followed by n gives a backslash and an n,
// not a line feed. A backslash before any other character, or at the end, is kept.
std::string unescapeText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char c = value[i + 1];
      if (c == 'n' || c == 'N') {
        out += '\n';
        ++i;
        continue;
      }
      if (c == '\\' || c == ';' || c == ',') {
        out += c;
        ++i;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

bool isTimeListValue(std::string_view value, bool periodsAllowed) {
  if (value.empty()) return false;
  for (;;) {
    std::size_t comma = value.find(',');
    // Without a comma this takes all that remains; after a trailing comma the item is empty and
    // fails.
    std::string_view item = value.substr(0, comma);
    bool ok = isDate(item) || isDateTime(item);
    if (!ok && periodsAllowed) {
      // A period is a start with an end or a duration, such as 20240101T090000Z/PT1H.
      std::size_t slash = item.find('/');
      ok = slash != std::string_view::npos && isDateTime(item.substr(0, slash)) &&
           (isDateTime(item.substr(slash + 1)) || isDuration(item.substr(slash + 1)));
    }
    if (!ok) return false;
    if (comma == std::string_view::npos) return true;
    value.remove_prefix(comma + 1);
  }
}

CalendarText scanCalendarText(std::string_view text) {
  CalendarText out;
  out.folded.reserve(text.size() + text.size() / kFoldedLineLength * 3 + 16);
  LineReader reader(text, &out.folded);
  std::vector<std::string> open;  // the components the current line is in
  // Points into out.events, which may move when it grows; that happens only at a new VEVENT, where
  // the pointer is set anew.
  EventText* event = nullptr;     // the VEVENT being read, directly inside a top-level calendar
  std::size_t topLevel = 0;       // components begun outside any other
  bool wellNested = true;         // every END so far named the component it ends
  std::string line;
  // The reader copies exactly one logical line per call, so the output's size after one line is
  // where the next begins. The step also runs on continue.
  for (std::size_t lineStart = 0; reader.next(&line); lineStart = out.folded.size()) {
    std::string_view name = nameOf(line);
    std::size_t start = valueStart(line);
    std::string_view value = start == std::string_view::npos ? std::string_view() : std::string_view(line).substr(start);
    if (is(name, "BEGIN") || is(name, "END")) {
      std::string component(value);
      for (char& c : component) c = g_ascii_toupper(c);
      if (is(name, "END")) {
        if (open.empty() || open.back() != component) wellNested = false;
        if (!open.empty()) open.pop_back();
        // Depth 1 after the pop means the event itself was closed; its range includes the END line
        // and its line break.
        if (event && open.size() == 1) event->end = out.folded.size();
        if (open.size() < 2) event = nullptr;
        continue;
      }
      if (open.empty() && (++topLevel > 1 || component != "VCALENDAR")) wellNested = false;
      if (component == "VEVENT" && open.size() == 1 && open[0] == "VCALENDAR") {
        out.events.emplace_back();
        event = &out.events.back();
        event->begin = lineStart;
      }
      open.push_back(std::move(component));
      continue;
    }
    if (!event || open.size() != 2) continue;  // not a property of the event itself (an alarm's, say)
    if (is(name, "UID")) {
      // The first of repeated properties wins. The UID is kept as written, while the texts below
      // are unescaped.
      if (!event->uid) event->uid = std::string(value);
    } else if (is(name, "SUMMARY")) {
      if (!event->title) event->title = unescapeText(value);
    } else if (is(name, "LOCATION")) {
      if (!event->location) event->location = unescapeText(value);
    } else if (is(name, "DESCRIPTION")) {
      if (!event->notes) event->notes = unescapeText(value);
    } else if (is(name, "DTSTART") || is(name, "DTEND") || is(name, "DUE") || is(name, "RECURRENCE-ID") ||
               is(name, "EXDATE") || is(name, "RDATE")) {
      // One bad value marks the whole event, and saving then refuses the file. Only RDATE may hold
      // periods.
      if (!isTimeListValue(value, is(name, "RDATE"))) event->malformedTime = true;
    }
  }
  out.eventsStandAlone = wellNested && topLevel == 1 && open.empty();
  return out;
}

}  // namespace zrkeel::platform::eventkit
