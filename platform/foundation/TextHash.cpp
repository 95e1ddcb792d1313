/*
 * Hashes a text's bytes with XXH3, compiled inline into this unit.
 */
#include "zrkeel/platform/foundation/TextHash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

std::size_t TextHash::operator()(std::string_view text) const noexcept {
  return static_cast<std::size_t>(XXH3_64bits(text.data(), text.size()));
}
