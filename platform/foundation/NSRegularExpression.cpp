#include "platform/foundation/NSRegularExpression.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>

struct NSRegularExpression::Impl {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

icu::UnicodeString toUnicode(const std::string& text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Runs the matcher over the range of the text, stopping after `limit` matches.
std::vector<NSTextCheckingResult> search(const icu::RegexPattern& pattern, const std::string& utf8,
                                         NSRange range, std::size_t limit) {
  std::vector<NSTextCheckingResult> results;
  if (utf8.size() > static_cast<std::size_t>(INT32_MAX / 2)) return results;
  icu::UnicodeString text = toUnicode(utf8);
  auto length = static_cast<NSUInteger>(text.length());
  if (range.location > length || range.length > length - range.location) return results;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
  if (U_FAILURE(status) || !matcher) return results;
  matcher->region(static_cast<int64_t>(range.location), static_cast<int64_t>(range.location + range.length),
                  status);
  if (U_FAILURE(status)) return results;
  while (results.size() < limit && matcher->find(status) && U_SUCCESS(status)) {
    auto start = matcher->start(status);
    auto end = matcher->end(status);
    if (U_FAILURE(status)) break;
    results.emplace_back(NSMakeRange(static_cast<NSUInteger>(start), static_cast<NSUInteger>(end - start)));
  }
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
    if (error) {
      *error = NSError::errorWithDomain("NSCocoaErrorDomain", 2048,
                                        "The value \xE2\x80\x9C" + pattern + "\xE2\x80\x9D is invalid (" +
                                            u_errorName(status) + ").");
    }
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->pattern = std::move(compiled);
  return std::make_shared<NSRegularExpression>(std::move(impl));
}

std::vector<NSTextCheckingResult> NSRegularExpression::matchesInString(const std::string& text, NSMatchingOptions,
                                                                       NSRange range) const {
  return search(*impl_->pattern, text, range, SIZE_MAX);
}

std::optional<NSTextCheckingResult> NSRegularExpression::firstMatchInString(const std::string& text,
                                                                            NSMatchingOptions, NSRange range) const {
  auto results = search(*impl_->pattern, text, range, 1);
  if (results.empty()) return std::nullopt;
  return results.front();
}

NSUInteger NSRegularExpression::lengthOfString(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) return 0;
  return static_cast<NSUInteger>(toUnicode(text).length());
}

std::optional<std::string> NSRegularExpression::substringWithRange(const std::string& text, NSRange range) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) return std::nullopt;
  icu::UnicodeString unicode = toUnicode(text);
  auto length = static_cast<NSUInteger>(unicode.length());
  if (range.location > length || range.length > length - range.location) return std::nullopt;
  return toUTF8(icu::UnicodeString(unicode, static_cast<int32_t>(range.location), static_cast<int32_t>(range.length)));
}
