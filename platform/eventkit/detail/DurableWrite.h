#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

// The steps every save of a calendar file or item takes to put a new file in place
// whole: write all of it, flush it to disk, then flush the folder that names it. On a
// file system that keeps its files in memory only (tmpfs, ramfs) there is no disk: the
// flushes are left out there, and only there.
namespace zrkeel::platform::eventkit {

// Whether the descriptor's file system keeps its files in memory only.
bool keptInMemoryOnly(int fd);

// Writes all of contents to fd, gives the file the mode and flushes it to disk; false
// with errno set when a step fails (ENOSPC when the disk takes no more).
bool writeWholeAndSync(int fd, std::string_view contents, mode_t mode);

// Flushes the folder's entries to disk, after a file was renamed or linked into it.
void syncFolder(const std::string& folder);

// Makes the temporary file ".NAME.XXXXXX" in the folder, the file that will become
// NAME, and locks it for as long as the descriptor stays open: a temporary that nobody
// holds locked was left by a writer that died. The descriptor (and *path the file's),
// or -1 with errno set.
int makeLockedTemporaryFile(const std::string& folder, const std::string& name, std::string* path);

// Removes the temporary files ".NAME.XXXXXX" of the folder that nobody holds locked,
// for each NAME that wanted accepts: writers that died left them.
void removeStaleTemporaryFiles(const std::string& folder, const std::function<bool(std::string_view name)>& wanted);

}  // namespace zrkeel::platform::eventkit
