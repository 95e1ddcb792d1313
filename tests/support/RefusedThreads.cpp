#include "tests/support/RefusedThreads.h"

#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/UnprivilegedUser.h"

namespace zrkeel::testing {

bool refuseNewThreads(const std::string& ownFolder) {
  // Root is never held to its process limit: its child becomes another user first.
  if (::geteuid() == 0 && !becomeNobody(ownFolder)) return false;
  const rlimit none{0, 0};
  return ::setrlimit(RLIMIT_NPROC, &none) == 0;
}

}  // namespace zrkeel::testing
