#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The steps every save of a calendar file or item takes to put a new file in place
// whole: write all of it, flush it to disk, then flush the folder that names it.
namespace zrkeel::platform::eventkit {

// Writes all of contents to fd, gives the file the mode and flushes it to disk; false
// with errno set when a step fails (ENOSPC when the disk takes no more).
bool writeWholeAndSync(int fd, std::string_view contents, mode_t mode);

// Flushes the folder's entries to disk, after a file was renamed or linked into it.
void syncFolder(const std::string& folder);

}  // namespace zrkeel::platform::eventkit
