#pragma once

#include <string>

namespace zrkeel::testing {

// For a child process of a test (a death test's): from now on no thread and no process
// can be started, as a system out of them would answer: its user's limit of processes
// becomes none. Root is never held to that limit, so a child of root's becomes an
// unprivileged user first, and the folder given, with everything in it, goes to that
// user, so that the child can still use it. False when that could not be done. Not for
// the test's own process: it cannot have its threads (or root) back.
bool refuseNewThreads(const std::string& ownFolder);

}  // namespace zrkeel::testing
