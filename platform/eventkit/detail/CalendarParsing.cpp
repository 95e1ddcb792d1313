#include "platform/eventkit/detail/CalendarParsing.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace zrkeel::platform::eventkit {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // read, and carries nothing

}  // namespace

// Parses the (folded) text. libical's own string reader looks for the end of the line
// through the rest of the text at every piece it hands over; this one looks no further
// than the piece, so reading stays linear in the text's size.
IcalComponentPtr parseCalendar(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  struct Reader {
    std::string_view rest;
  } reader{text};
  IcalParserPtr parser(icalparser_new());
  if (!parser) return nullptr;
  icalparser_set_gen_data(parser.get(), &reader);
  return IcalComponentPtr(icalparser_parse(parser.get(), [](char* out, std::size_t size, void* data) -> char* {
    auto* r = static_cast<Reader*>(data);
    if (r->rest.empty() || size < 2) return nullptr;
    std::size_t n = std::min(r->rest.size(), size - 1);
    if (const void* lineFeed = std::memchr(r->rest.data(), '\n', n)) {
      n = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - r->rest.data()) + 1;
    }
    std::memcpy(out, r->rest.data(), n);
    out[n] = '\0';
    r->rest.remove_prefix(n);
    return out;
  }));
}

// Where the calendar's text starts (after a byte-order mark and blank lines) and where
// its last line starts; false unless it starts with BEGIN: and ends with an END: line.
bool calendarBounds(const std::string& data, std::size_t* first, std::size_t* lastLine) {
  constexpr const char* kBlank = " \t\r\n";
  *first = data.find_first_not_of(kBlank, data.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0);
  std::size_t last = data.find_last_not_of(kBlank);
  if (*first == std::string::npos) return false;
  *lastLine = data.find_last_of("\r\n", last);
  *lastLine = *lastLine == std::string::npos ? 0 : *lastLine + 1;
  return g_ascii_strncasecmp(data.c_str() + *first, "BEGIN:", 6) == 0 &&
         g_ascii_strncasecmp(data.c_str() + *lastLine, "END:", 4) == 0;
}

// The X-LIC-ERROR properties libical put in for lines it dropped or replaced, in the
// component and all it holds. An empty value ("LOCATION:", which web calendars export)
// is a valid empty text that libical flags all the same: not damage.
int damagedLines(icalcomponent* component) {
  int count = 0;
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); p;
       p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
    const char* text = icalproperty_get_xlicerror(p);
    if (!text || !g_str_has_prefix(text, "No value for ")) ++count;
  }
  for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
    count += damagedLines(c);
  }
  return count;
}

// Whether libical took in the whole text: no line it had to drop or stand in for with an
// X-LIC-ERROR property, and nothing but blank lines around the calendar (which it skips
// without a word). Writing to a file read only in part would keep what was left out
// unreadable.
bool readWhole(const std::string& data, icalcomponent* root) {
  if (damagedLines(root) != 0) return false;
  std::size_t first = 0, lastLine = 0;
  return calendarBounds(data, &first, &lastLine);
}

}  // namespace zrkeel::platform::eventkit
