#pragma once

#include <cstdint>

#include "zrkeel/platform/Export.h"

// The users of the machine (on NSWorkspace).
//
// Nothing throws: without memory (or a process) to run the command, 0.
namespace User {

// The number of distinct user names among the current logins, from
// "who -s | awk '{print $1}'" run through /bin/sh; a user logged in several times
// counts once. 0 when the command cannot be run, fails, prints nothing (or only white
// space) or prints what is not UTF-8. Blocks until the command has finished.
ZR_EXPORT std::uint64_t loggedInUserCount() noexcept;

}  // namespace User
