#pragma once

#include <optional>
#include <string>

namespace zrkeel::cli {

// A JSON string of the text, quotes included; ill-formed UTF-8 reads as U+FFFD, so the
// output is valid JSON whatever bytes the text held.
std::string jsonString(const std::string& text);
// The same, or null for an absent text.
std::string jsonString(const std::optional<std::string>& text);

}  // namespace zrkeel::cli
