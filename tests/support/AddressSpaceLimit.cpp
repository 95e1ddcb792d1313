/*
 * Caps the calling process's virtual memory at its present size, read from /proc, plus an
 * allowance.
 */
#include "tests/support/AddressSpaceLimit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace zrkeel::testing {

bool limitAddressSpace(std::size_t extraBytes) {
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  // statm counts pages: 1000 pages of 4096 bytes with 1000000 extra give 5096000.
  const rlim_t budget = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extraBytes;
  const rlimit limit{budget, budget};
  return pages != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace zrkeel::testing
