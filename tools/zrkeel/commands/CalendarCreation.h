#pragma once

// zrkeel calendar create.

#include "Options.h"

namespace zrkeel::cli {

// Makes a new, empty calendar of the title in the store's folder, in the vdir layout
// that sync tools and khal share: a subfolder named after the title (letters, digits,
// "-" and "_"; "-2" and so on after it when the name is taken) holding a displayname
// file with the title. Refuses a title the store already has, an empty one, and one
// with control characters or white space at its ends (a displayname file keeps one
// trimmed line).
int runCalendarCreate(const Options& o);

}  // namespace zrkeel::cli
