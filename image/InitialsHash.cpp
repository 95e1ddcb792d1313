#include "image/InitialsHash.h"

#include "zrkeel/platform/foundation/NSString.h"

namespace zrkeel::image {
namespace {

// The finaliser of MurmurHash3: every input bit flips each output bit with probability
// near one half.
std::uint64_t mixed(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace

std::int64_t initialsHash(const std::string& initials) {
  return static_cast<std::int64_t>(mixed(NSString(initials).hash()));
}

}  // namespace zrkeel::image
