#pragma once

// zrkeel calendar list, and calendar add into a calendar named by its title.

#include <optional>
#include <string>

#include "Options.h"
#include "zrkeel/platform/foundation/NSDate.h"

namespace zrkeel::cli {

// One line per calendar: title, layout, path, whether new events can be saved there,
// and which one is the default.
int runCalendarList(const Options& o);

// Saves the event into the calendar of that title (access must be authorized).
int addEventToNamedCalendar(const std::string& calendarTitle, const std::string& title, NSDate start, NSDate end,
                            const std::optional<std::string>& notes);

}  // namespace zrkeel::cli
