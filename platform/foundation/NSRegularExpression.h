#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/foundation/NSError.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/foundation/NSRange.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/Export.h"

using NSRegularExpressionOptions = NSUInteger;
using NSMatchingOptions = NSUInteger;
inline constexpr NSRegularExpressionOptions NSRegularExpressionCaseInsensitive = 1 << 0;

// One match: its range in the searched text, in UTF-16 code units.
class ZR_EXPORT NSTextCheckingResult {
 public:
  explicit NSTextCheckingResult(NSRange range) : range_(range) {}
  NSRange range() const noexcept { return range_; }

 private:
  NSRange range_;
};

// A compiled regular expression in ICU syntax (\d is any decimal digit, general category
// Nd; quantifiers are greedy). Immutable once built, so one expression may be shared and
// used from several threads at once.
// Ranges count UTF-16 code units of the searched text.
class ZR_EXPORT NSRegularExpression : public NSObject {
 public:
  struct Impl;
  ZR_HIDDEN explicit NSRegularExpression(std::unique_ptr<Impl> impl);
  ~NSRegularExpression() override;
  NSRegularExpression() = delete;

  // Absent, with *error set when error is given, when the pattern does not compile.
  static std::shared_ptr<NSRegularExpression> initWithPattern(const std::string& pattern,
                                                              NSRegularExpressionOptions options,
                                                              std::shared_ptr<NSError>* error);

  // Every match inside range, leftmost first, in the order they occur.
  std::vector<NSTextCheckingResult> matchesInString(const NSString& text, NSMatchingOptions options,
                                                    NSRange range) const;
  // The leftmost match inside range (the first of matchesInString), or absent.
  std::optional<NSTextCheckingResult> firstMatchInString(const NSString& text, NSMatchingOptions options,
                                                         NSRange range) const;

 private:
  std::unique_ptr<Impl> impl_;
};
