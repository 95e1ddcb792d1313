/*
 * Compiles patterns with ICU and finds their matches in a range of a string. A compiled pattern is
 * kept for the object's life, and both matching methods go through one search function that
 * borrows a matcher, runs it and gives it back. The spare matcher sits in an atomic slot, so
 * concurrent searches on one object never share one. A range outside the text or a matcher that
 * cannot be set up gives an empty result, just like no match.
 */
#include "zrkeel/platform/foundation/NSRegularExpression.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

struct NSRegularExpression::Impl {
  std::unique_ptr<icu::RegexPattern> pattern;
  // One matcher kept for reuse; a thread that finds it taken makes its own.
  std::atomic<icu::RegexMatcher*> spare{nullptr};
  // The destructor body runs before the members are destroyed, so the matcher goes while the
  // pattern it refers to still exists.
  ~Impl() { delete spare.exchange(nullptr); }

  std::unique_ptr<icu::RegexMatcher> takeMatcher(const icu::UnicodeString& text, UErrorCode& status) {
    // The exchange empties the slot in one step, so two threads cannot both get the same matcher.
    // The text must stay alive while the matcher is in use, as it is referred to and not copied.
    std::unique_ptr<icu::RegexMatcher> matcher(spare.exchange(nullptr));
    if (matcher) {
      matcher->reset(text);
      return matcher;
    }
    return std::unique_ptr<icu::RegexMatcher>(pattern->matcher(text, status));
  }
  void giveBack(std::unique_ptr<icu::RegexMatcher> matcher) {
    icu::RegexMatcher* expected = nullptr;
    // Succeeds only when the slot is empty, and only then is ownership released to it. Otherwise
    // the unique_ptr frees this matcher on return.
    if (spare.compare_exchange_strong(expected, matcher.get())) matcher.release();
  }
};

namespace {

icu::UnicodeString toUnicode(const std::string& text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Runs the matcher over the range of the text, stopping after `limit` matches.
std::vector<NSTextCheckingResult> search(NSRegularExpression::Impl& impl, const NSString& string,
                                         NSRange range, std::size_t limit) {
  std::vector<NSTextCheckingResult> results;
  const std::u16string& units = string.characters();
  // ICU counts string lengths in int32_t, so a longer text could not be described to it.
  if (units.size() > static_cast<std::size_t>(INT32_MAX)) return results;
  // A read-only alias of the string's code units: no copy.
  const icu::UnicodeString text(false, units.data(), static_cast<int32_t>(units.size()));
  auto length = static_cast<NSUInteger>(text.length());
  // Subtracting avoids the overflow that location + length could have. With 10 units, location 4
  // and length 7 fail as 7 > 6, while location 10 with length 0 is allowed.
  if (range.location > length || range.length > length - range.location) return results;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher = impl.takeMatcher(text, status);
  if (U_FAILURE(status) || !matcher) return results;
  // Limits the search without shifting positions: matches are still counted from the start of the
  // text. By ICU's default, ^ and $ also match at the region's edges.
  matcher->region(static_cast<int64_t>(range.location), static_cast<int64_t>(range.location + range.length),
                  status);
  if (U_FAILURE(status)) return results;
  // The limit is tested before find, so a limit of 1 does not search for a second match.
  while (results.size() < limit && matcher->find(status) && U_SUCCESS(status)) {
    auto start = matcher->start(status);
    auto end = matcher->end(status);
    if (U_FAILURE(status)) break;
    results.emplace_back(NSMakeRange(static_cast<NSUInteger>(start), static_cast<NSUInteger>(end - start)));
  }
  // The matcher must not keep pointing at this text.
  matcher->reset(icu::UnicodeString());
  impl.giveBack(std::move(matcher));
  return results;
}

}  // namespace

NSRegularExpression::NSRegularExpression(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NSRegularExpression::~NSRegularExpression() = default;

std::shared_ptr<NSRegularExpression> NSRegularExpression::initWithPattern(const std::string& pattern,
                                                                          NSRegularExpressionOptions options,
                                                                          std::shared_ptr<NSError>* error) {
  uint32_t flags = (options & NSRegularExpressionCaseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(toUnicode(pattern), flags, parseError, status));
  if (U_FAILURE(status) || !compiled) {
    // The error is optional and is written only on failure; after a success the caller's pointer
    // is unchanged.
    if (error) {
      *error = NSError::errorWithDomain(NSCocoaErrorDomain, 2048,
                                        "The value \xE2\x80\x9C" + pattern + "\xE2\x80\x9D is invalid (" +
                                            u_errorName(status) + ").");
    }
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->pattern = std::move(compiled);
  return std::make_shared<NSRegularExpression>(std::move(impl));
}

std::vector<NSTextCheckingResult> NSRegularExpression::matchesInString(const NSString& text, NSMatchingOptions,
                                                                       NSRange range) const {
  // SIZE_MAX amounts to no limit. The method is const yet may change the spare slot, since
  // constness does not extend through impl_.
  return search(*impl_, text, range, SIZE_MAX);
}

std::optional<NSTextCheckingResult> NSRegularExpression::firstMatchInString(const NSString& text,
                                                                            NSMatchingOptions, NSRange range) const {
  auto results = search(*impl_, text, range, 1);
  if (results.empty()) return std::nullopt;
  return results.front();
}
