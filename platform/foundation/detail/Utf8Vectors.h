#pragma once

#include <optional>
#include <string_view>

namespace zrkeel::platform::foundation {

// Whether the bytes are well-formed UTF-8, checked 16 bytes at a time with the
// processor's byte shuffles; absent when the processor has none (the caller then
// checks them byte by byte).
std::optional<bool> wellFormedUTF8InVectors(std::string_view bytes) noexcept;

}  // namespace zrkeel::platform::foundation
