#pragma once

#include <string>

namespace zrkeel::testing {

// For a child process of a test (a death test's): from now on no thread and no process
// can be started, as a system out of them would answer. The process becomes an
// unprivileged user (root is never held to the limit) whose limit of processes is
// none; the folder given, with everything in it, goes to that user first, so that the
// child can still use it. False when that could not be done. Not for the test's own
// process: it cannot become root again.
bool refuseNewThreads(const std::string& ownFolder);

}  // namespace zrkeel::testing
