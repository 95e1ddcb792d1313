/*
 * Hashes bytes in memory in one call, or a regular file's bytes in pieces of up to 64 KiB, to the
 * same XXH3 digest, so that a result of either function can be compared with one of the other.
 */
#include "platform/eventkit/detail/FileDigest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zrkeel::platform::eventkit {

ContentDigest digestOf(std::string_view bytes) noexcept {
  XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
  return {hash.low64, hash.high64};
}

std::optional<ContentDigest> digestOfFile(const std::string& path, std::uint64_t largest) {
  // Allocated before the file is opened, so that a throw here leaves no descriptor open.
  std::vector<char> buffer(64 * 1024);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > largest) {
    ::close(fd);
    return std::nullopt;
  }
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  bool failed = false;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    XXH3_128bits_update(&state, buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  // A read error part-way gives no digest, rather than one of only the first bytes.
  if (failed) return std::nullopt;
  XXH128_hash_t hash = XXH3_128bits_digest(&state);
  return ContentDigest{hash.low64, hash.high64};
}

}  // namespace zrkeel::platform::eventkit
