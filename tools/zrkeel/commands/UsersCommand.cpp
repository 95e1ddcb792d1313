// zrkeel users: the number of users logged in to the machine.
#include <cinttypes>
#include <cstdio>

#include "Command.h"
#include "Options.h"
#include "zrkeel/User.h"

namespace zrkeel::cli {
namespace {

int runUsers(const Arguments& args) {
  if (!Options(args, {}, {}).positional().empty()) throw UsageError("takes no arguments");
  std::printf("%" PRIu64 "\n", User::loggedInUserCount());
  return 0;
}

const CommandRegistration registration({
    "users",
    "print the number of distinct users logged in",
    "  zrkeel users\n\n"
    "  Counts the distinct names that who -s lists; 0 when it lists none or fails.\n",
    runUsers,
});

}  // namespace
}  // namespace zrkeel::cli
