#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/foundation/NSDate.h"
#include "zrkeel/ZRMeetingEvent.h"

// The leftmost meeting identifier in the text (m\d{1,2}-\d{1,3}-\d{1,3}, where a digit
// is any Unicode decimal digit and the quantifiers are greedy), exactly as written;
// absent when there is none. Never writes anything.
std::optional<std::string> extractMeetingId(const std::string& text);

