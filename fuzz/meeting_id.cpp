// The meeting identifier of arbitrary bytes against ICU's regular expression of the same
// pattern, over the same text (UTF-8, ill-formed sequences as U+FFFD): the same
// leftmost match, or none in both.
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "calendar/MeetingId.h"

namespace {

std::optional<std::string> expected(const std::string& text) {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> p(
        icu::RegexPattern::compile(icu::UnicodeString(u"m\\d{1,2}-\\d{1,3}-\\d{1,3}"), 0, status));
    if (U_FAILURE(status)) std::abort();
    return p;
  }();
  const icu::UnicodeString string = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(string, status));
  if (U_FAILURE(status)) std::abort();
  if (!matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString match = matcher->group(status);
  if (U_FAILURE(status)) std::abort();
  std::string out;
  match.toUTF8String(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto found = extractMeetingId(text);
  const auto oracle = expected(text);
  if (found != oracle) {
    std::fprintf(stderr, "meeting identifier %s, regular expression %s\n", found ? found->c_str() : "(none)",
                 oracle ? oracle->c_str() : "(none)");
    std::abort();
  }
  return 0;
}
