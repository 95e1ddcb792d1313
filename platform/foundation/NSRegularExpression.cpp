#include "platform/foundation/NSRegularExpression.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

struct NSRegularExpression::Impl {
  std::unique_ptr<icu::RegexPattern> pattern;
  // One matcher kept for reuse; a thread that finds it taken makes its own.
  std::atomic<icu::RegexMatcher*> spare{nullptr};
  ~Impl() { delete spare.exchange(nullptr); }

  std::unique_ptr<icu::RegexMatcher> takeMatcher(const icu::UnicodeString& text, UErrorCode& status) {
    std::unique_ptr<icu::RegexMatcher> matcher(spare.exchange(nullptr));
    if (matcher) {
      matcher->reset(text);
      return matcher;
    }
    return std::unique_ptr<icu::RegexMatcher>(pattern->matcher(text, status));
  }
  void giveBack(std::unique_ptr<icu::RegexMatcher> matcher) {
    icu::RegexMatcher* expected = nullptr;
    if (spare.compare_exchange_strong(expected, matcher.get())) matcher.release();
  }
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
std::vector<NSTextCheckingResult> search(NSRegularExpression::Impl& impl, const std::string& utf8,
                                         NSRange range, std::size_t limit) {
  std::vector<NSTextCheckingResult> results;
  if (utf8.size() > static_cast<std::size_t>(INT32_MAX / 2)) return results;
  icu::UnicodeString text = toUnicode(utf8);
  auto length = static_cast<NSUInteger>(text.length());
  if (range.location > length || range.length > length - range.location) return results;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher = impl.takeMatcher(text, status);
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
  return search(*impl_, text, range, SIZE_MAX);
}

std::optional<NSTextCheckingResult> NSRegularExpression::firstMatchInString(const std::string& text,
                                                                            NSMatchingOptions, NSRange range) const {
  auto results = search(*impl_, text, range, 1);
  if (results.empty()) return std::nullopt;
  return results.front();
}

NSUInteger NSRegularExpression::lengthOfString(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) return 0;
  // ASCII runs count a code unit a byte, eight bytes at a time.
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  if (i == text.size()) return static_cast<NSUInteger>(i);
  // The rest measured without converting, with the conversion's substitution (U+FFFD).
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(nullptr, 0, &length, text.data() + i, static_cast<int32_t>(text.size() - i), 0xFFFD, nullptr,
                       &status);
  return static_cast<NSUInteger>(i) + static_cast<NSUInteger>(length);
}

std::optional<std::string> NSRegularExpression::substringWithRange(const std::string& text, NSRange range) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) return std::nullopt;
  // Walks the UTF-8 text counting UTF-16 code units, and converts only the range.
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  NSUInteger units = 0;
  auto advanceTo = [&](NSUInteger target) {
    while (units < target && i < length) {
      if (target - units >= 8 && length - i >= 8) {  // eight ASCII bytes at a time
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if (!(word & 0x8080808080808080ull)) {
          i += 8;
          units += 8;
          continue;
        }
      }
      if (s[i] < 0x80) {  // ASCII: one byte, one code unit
        ++i;
        ++units;
        continue;
      }
      UChar32 c;
      U8_NEXT(s, i, length, c);
      units += (c >= 0x10000) ? 2 : 1;
    }
    return units == target;
  };
  if (!advanceTo(range.location)) return std::nullopt;
  int32_t begin = i;
  if (!advanceTo(range.location + range.length)) return std::nullopt;
  return toUTF8(toUnicode(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin))));
}
