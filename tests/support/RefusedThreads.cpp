#include "tests/support/RefusedThreads.h"

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace zrkeel::testing {
namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

bool refuseNewThreads(const std::string& ownFolder) {
  const rlimit none{0, 0};
  if (::geteuid() != 0) return ::setrlimit(RLIMIT_NPROC, &none) == 0;  // held to it already
  std::error_code error;
  if (::chown(ownFolder.c_str(), kNobody, kNobody) != 0) return false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ownFolder, error)) {
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  }
  if (error) return false;
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return false;
  return ::setrlimit(RLIMIT_NPROC, &none) == 0;
}

}  // namespace zrkeel::testing
