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

// How the search reads the text: byte by byte, or vectors of 16, 32 or 64 bytes where
// the processor has them. extractMeetingId(text) takes the widest there is; tests compare
// the others with it.
enum class MeetingIdScan { bytes, sse2, avx2, avx512 };
bool meetingIdScanAvailable(MeetingIdScan scan) noexcept;
// The same search with the given scan (byte by byte where the processor lacks it).
std::optional<std::string> extractMeetingId(const std::string& text, MeetingIdScan scan);

