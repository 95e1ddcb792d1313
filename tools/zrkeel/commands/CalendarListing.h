#pragma once

// zrkeel calendar list.

#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"
#include "zrkeel/platform/foundation/NSDate.h"

namespace zrkeel::cli {

// One line per calendar, fields separated by tabs: title, source (file or vdir in the
// store's folder, or EDS), where it is (a path, or an EDS source UID), whether new
// events can be saved there, what keeps it in step with a server, and which one is the
// default.
int runCalendarList(const Options& o);

// "file", "vdir" or "EDS".
const char* calendarSourceName(const EKCalendar& calendar);
// Where the store's calendars come from, for a line of the tool's: "the folder PATH and
// Evolution Data Server", or the one of them it reads.
std::string whereCalendarsComeFrom(const EKEventStore& store);
// One line on standard error for each file or item the store left out: what it found
// still stands, so the command goes on and ends as it would have.
void warnOfSkippedFiles(const std::vector<EKSkippedCalendarFile>& skipped);

}  // namespace zrkeel::cli
