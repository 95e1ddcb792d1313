#pragma once

#include <cstddef>
#include <string_view>

// A hash for texts used as keys of the caches that answer repeated requests (file
// paths, names): XXH3, several times quicker than std::hash on texts of a few dozen
// bytes, and a hash the standard containers always use (they walk small tables of
// std::string keys comparing every key instead).
struct TextHash {
  std::size_t operator()(std::string_view text) const noexcept;
};
