#pragma once

// zrkeel calendar add.

#include "Options.h"

namespace zrkeel::cli {

// Saves one event (--title, --start, --end, --zone, --notes) into the default calendar,
// or the one --calendar names, and prints where it went. The event is saved through
// the platform's event store as the calendar service's add does, so that it can be an
// all-day or a zoned event and its failure can be said on standard error; standard
// output carries only the "added:" line.
int runCalendarAdd(const Options& o);

}  // namespace zrkeel::cli
