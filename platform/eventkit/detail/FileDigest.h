#pragma once

// What a file's bytes hash to, to tell a file rewritten with other bytes from one only
// touched or rewritten with the same bytes. Private to the platform layer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrkeel::platform::eventkit {

// XXH3 of 128 bits: equal digests, the same bytes (a chance collision is far rarer than
// a disk error).
struct ContentDigest {
  std::uint64_t low = 0, high = 0;
  friend bool operator==(const ContentDigest&, const ContentDigest&) = default;
};

ContentDigest digestOf(std::string_view bytes) noexcept;
// Of the regular file at the path, read whole; absent when it cannot be read or is
// larger than largest bytes.
std::optional<ContentDigest> digestOfFile(const std::string& path, std::uint64_t largest);

}  // namespace zrkeel::platform::eventkit
