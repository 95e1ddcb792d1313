#pragma once

#include <libical/ical.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/detail/OwnedHandles.h"

// Reading iCalendar text with libical, shared by the readers and the writer of calendar
// files.
namespace zrkeel::platform::eventkit {

// Parses the (folded) text into a component; null when libical finds none.
IcalComponentPtr parseCalendar(std::string_view text);

// Where the calendar's text starts (after a byte-order mark and blank lines) and where
// its last line starts; false unless it starts with BEGIN: and ends with an END: line.
bool calendarBounds(const std::string& data, std::size_t* first, std::size_t* lastLine);

// The X-LIC-ERROR properties libical put in for lines it dropped or replaced, in the
// component and all it holds; empty values are not counted.
int damagedLines(icalcomponent* component);

// Whether libical took in the whole text parsed into root.
bool readWhole(const std::string& data, icalcomponent* root);

}  // namespace zrkeel::platform::eventkit
