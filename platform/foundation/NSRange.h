#pragma once

#include <optional>
#include <string>

#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/Export.h"

// A run of a text in UTF-16 code units, as the platform's strings count them.
struct NSRange {
  NSUInteger location = 0;
  NSUInteger length = 0;
  friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline constexpr NSUInteger NSNotFound = static_cast<NSUInteger>(INT64_MAX);

inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return {location, length}; }
