/*
 * Answers whether a code point belongs to a Unicode category set, given either as a number or as
 * the start of a UTF-8 text. Each factory builds its set once from an ICU pattern, on first use,
 * and then hands out the same shared instance. The sets are frozen before they are shared, so
 * lookups need no lock.
 */
#include "zrkeel/platform/foundation/NSCharacterSet.h"

#include "platform/foundation/detail/CharacterSetImpl.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

NSCharacterSet::NSCharacterSet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NSCharacterSet::~NSCharacterSet() = default;

namespace {

// A frozen ICU set (frozen sets are safe for concurrent reads) from a pattern.
std::shared_ptr<NSCharacterSet> setFromPattern(const char16_t* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  auto impl = std::make_unique<NSCharacterSet::Impl>();
  impl->set.applyPattern(icu::UnicodeString(pattern), status);
  // A pattern that ICU rejects gives an empty set, so every membership test on it answers false.
  if (U_FAILURE(status)) impl->set.clear();
  impl->set.freeze();
  return std::make_shared<NSCharacterSet>(std::move(impl));
}

}  // namespace

std::shared_ptr<NSCharacterSet> NSCharacterSet::letterCharacterSet() {
  static const std::shared_ptr<NSCharacterSet> letters = setFromPattern(u"[\\p{L}\\p{M}]");
  return letters;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::whitespaceCharacterSet() {
  // The tab is a control character outside Zs, so it is named by itself.
  static const std::shared_ptr<NSCharacterSet> whitespaces = setFromPattern(u"[\\p{Zs}\\u0009]");
  return whitespaces;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::whitespaceAndNewlineCharacterSet() {
  // Z already covers the line and paragraph separators, but the ordinary line breaks are controls
  // and must be listed.
  static const std::shared_ptr<NSCharacterSet> set = setFromPattern(u"[\\p{Z}\\u0009-\\u000D\\u0085]");
  return set;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::decimalDigitCharacterSet() {
  static const std::shared_ptr<NSCharacterSet> digits = setFromPattern(u"[\\p{Nd}]");
  return digits;
}

std::shared_ptr<NSCharacterSet> NSCharacterSet::nonBaseCharacterSet() {
  static const std::shared_ptr<NSCharacterSet> marks = setFromPattern(u"[\\p{M}]");
  return marks;
}

bool NSCharacterSet::longCharacterIsMember(char32_t character) const noexcept {
  // UChar32 is signed, so a huge value would turn negative in the cast below.
  if (character > 0x10FFFF) return false;
  return impl_->set.contains(static_cast<UChar32>(character));
}

std::size_t NSCharacterSet::lengthOfMemberAtStartOfUTF8(std::string_view utf8) const noexcept {
  if (utf8.empty()) return 0;
  // A code point takes at most four bytes; U8_NEXT counts in 32 bits.
  const auto length = static_cast<int32_t>(std::min<std::size_t>(utf8.size(), 4));
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  int32_t i = 0;
  UChar32 c = 0;
  // This moves i past the sequence and makes c negative when it is ill-formed. For the bytes C3 A9
  // (U+00E9), i ends at 2, which is the answer for the letter set.
  U8_NEXT(bytes, i, length, c);  // strict: overlong forms and surrogates are ill-formed
  if (c < 0 || !impl_->set.contains(c)) return 0;
  return static_cast<std::size_t>(i);
}
