#include "zrkeel/platform/foundation/NSString.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace {

constexpr UChar kReplacement = 0xFFFD;

bool isMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

// The code point starting at the index (an unpaired surrogate stands for itself) and
// the number of code units it takes.
UChar32 codePointAt(const std::u16string& s, size_t index, size_t* units) {
  UChar32 c = s[index];
  *units = 1;
  if (U16_IS_LEAD(c) && index + 1 < s.size() && U16_IS_TRAIL(s[index + 1])) {
    c = U16_GET_SUPPLEMENTARY(c, s[index + 1]);
    *units = 2;
  }
  return c;
}

// Converts with ICU, growing the buffer once when the first guess is short.
template <typename Out, typename Convert>
Out convertWithICU(size_t guess, Convert convert) {
  Out out(guess, 0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    convert(out.data(), static_cast<int32_t>(out.size()), &needed, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || (U_SUCCESS(status) && needed > static_cast<int32_t>(out.size()))) {
      out.assign(static_cast<size_t>(needed), 0);
      continue;
    }
    if (U_FAILURE(status)) return Out();
    out.resize(static_cast<size_t>(needed));
    return out;
  }
  return Out();
}

// Whether every unit is ASCII: then UTF-8 bytes and UTF-16 code units are the same
// numbers, and a text converts by widening or narrowing each one.
template <typename Unit>
bool isASCII(const Unit* units, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) {
    if (static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(units[i])) >= 0x80) return false;
  }
  return true;
}

}  // namespace

NSString::NSString(std::string_view utf8) {
  if (utf8.empty()) return;
  // ICU counts in 32 bits: a text beyond 1 GiB is cut there (see the header).
  size_t bytes = std::min<size_t>(utf8.size(), static_cast<size_t>(INT32_MAX / 2));
  if (isASCII(utf8.data(), bytes)) {
    characters_.assign(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(bytes));
    return;
  }
  characters_ = convertWithICU<std::u16string>(bytes, [&](char16_t* out, int32_t capacity, int32_t* needed,
                                                           UErrorCode* status) {
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out), capacity, needed, utf8.data(),
                         static_cast<int32_t>(bytes), kReplacement, nullptr, status);
  });
}

std::optional<NSString> NSString::stringWithUTF8String(std::string_view utf8) {
  if (utf8.empty()) return NSString();
  if (utf8.size() > static_cast<size_t>(INT32_MAX / 2)) return std::nullopt;
  // Without a substitute character ICU fails on the first ill-formed sequence.
  bool wellFormed = true;
  std::u16string characters = convertWithICU<std::u16string>(
      utf8.size(), [&](char16_t* out, int32_t capacity, int32_t* needed, UErrorCode* status) {
        u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out), capacity, needed, utf8.data(),
                             static_cast<int32_t>(utf8.size()), U_SENTINEL, nullptr, status);
        if (*status == U_INVALID_CHAR_FOUND) wellFormed = false;
      });
  if (!wellFormed || characters.empty()) return std::nullopt;
  return NSString(std::move(characters));
}

bool NSString::isWellFormedUTF8(std::string_view utf8) noexcept {
  if (utf8.size() > static_cast<size_t>(INT32_MAX)) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    // Runs of ASCII, the bulk of most texts, are checked eight bytes at a time.
    uint64_t word;
    if (i + 8 <= length && (std::memcpy(&word, bytes + i, 8), (word & 0x8080808080808080u) == 0)) {
      i += 8;
      continue;
    }
    // ICU's decoder rejects what is not well-formed: stray and missing trail bytes,
    // overlong forms, surrogates and values above U+10FFFF.
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::optional<NSString> NSString::stringWithUTF8String(const char* utf8) {
  if (!utf8) return std::nullopt;
  return stringWithUTF8String(std::string_view(utf8));
}

NSString NSString::stringWithCharacters(const char16_t* characters, NSUInteger length) {
  if (!characters) return NSString();
  return NSString(std::u16string(characters, static_cast<size_t>(length)));
}

char32_t NSString::codePointOfUTF8AtIndex(std::string_view utf8, std::size_t index, std::size_t* length) noexcept {
  if (index >= utf8.size()) {
    *length = 0;
    return 0;
  }
  // A code point takes at most four bytes; U8_NEXT counts in 32 bits.
  const auto available = static_cast<int32_t>(std::min<std::size_t>(utf8.size() - index, 4));
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data() + index);
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT_OR_FFFD(bytes, i, available, c);  // steps over one maximal ill-formed subpart
  *length = static_cast<std::size_t>(i);
  return static_cast<char32_t>(c);
}

std::string NSString::UTF8String() const {
  if (characters_.empty()) return std::string();
  size_t units = std::min<size_t>(characters_.size(), static_cast<size_t>(INT32_MAX / 3));
  if (isASCII(characters_.data(), units)) {
    return std::string(characters_.begin(), characters_.begin() + static_cast<std::ptrdiff_t>(units));
  }
  return convertWithICU<std::string>(units * 3, [&](char* out, int32_t capacity, int32_t* needed,
                                                    UErrorCode* status) {
    u_strToUTF8WithSub(out, capacity, needed, reinterpret_cast<const UChar*>(characters_.data()),
                       static_cast<int32_t>(units), kReplacement, nullptr, status);
  });
}

char16_t NSString::characterAtIndex(NSUInteger index) const noexcept {
  return index < characters_.size() ? characters_[index] : u'\0';
}

NSRange NSString::rangeOfComposedCharacterSequenceAtIndex(NSUInteger index) const noexcept {
  const size_t n = characters_.size();
  if (index >= n) return {n, 0};
  size_t start = index;
  // Inside a surrogate pair: start at its lead.
  if (U16_IS_TRAIL(characters_[start]) && start > 0 && U16_IS_LEAD(characters_[start - 1])) --start;
  // On a mark: walk back to the base it belongs to.
  for (;;) {
    size_t units = 0;
    UChar32 c = codePointAt(characters_, start, &units);
    if (!isMark(c) || start == 0) break;
    size_t previous = start - 1;
    if (U16_IS_TRAIL(characters_[previous]) && previous > 0 && U16_IS_LEAD(characters_[previous - 1])) {
      --previous;
    }
    start = previous;
  }
  size_t end = start;
  size_t units = 0;
  codePointAt(characters_, end, &units);
  end += units;
  while (end < n) {
    UChar32 c = codePointAt(characters_, end, &units);
    if (!isMark(c)) break;
    end += units;
  }
  return {start, end - start};
}

NSRange NSString::rangeOfCharacterFromSet(const NSCharacterSet& set, NSStringCompareOptions options,
                                          NSRange range) const noexcept {
  const size_t n = characters_.size();
  size_t begin = std::min<size_t>(range.location, n);
  size_t end = begin + std::min<size_t>(range.length, n - begin);
  auto isMember = [&](UChar32 c, size_t units) {
    // A lone surrogate is not a character of any set.
    return !(units == 1 && U16_IS_SURROGATE(c)) && set.longCharacterIsMember(static_cast<char32_t>(c));
  };
  if (options & NSBackwardsSearch) {
    size_t i = end;
    while (i > begin) {
      size_t at = i - 1;
      if (U16_IS_TRAIL(characters_[at]) && at > begin && U16_IS_LEAD(characters_[at - 1])) --at;
      size_t units = 0;
      UChar32 c = codePointAt(characters_, at, &units);
      if (at + units > end) units = end - at;
      if (isMember(c, units)) return {at, units};
      i = at;
    }
    return {NSNotFound, 0};
  }
  for (size_t i = begin; i < end;) {
    size_t units = 0;
    UChar32 c = codePointAt(characters_, i, &units);
    if (i + units > end) {  // a pair cut by the range's end counts as a lone surrogate
      units = 1;
      c = characters_[i];
    }
    if (isMember(c, units)) return {i, units};
    i += units;
  }
  return {NSNotFound, 0};
}

NSRange NSString::rangeOfCharacterFromSet(const NSCharacterSet& set) const noexcept {
  return rangeOfCharacterFromSet(set, 0, {0, characters_.size()});
}

std::vector<NSString> NSString::componentsSeparatedByCharactersInSet(const NSCharacterSet& set) const {
  std::vector<NSString> components;
  size_t pieceStart = 0;
  for (size_t i = 0; i < characters_.size();) {
    size_t units = 0;
    UChar32 c = codePointAt(characters_, i, &units);
    bool member = !(units == 1 && U16_IS_SURROGATE(c)) && set.longCharacterIsMember(static_cast<char32_t>(c));
    if (member) {
      components.push_back(stringWithCharacters(characters_.data() + pieceStart, i - pieceStart));
      pieceStart = i + units;
    }
    i += units;
  }
  components.push_back(stringWithCharacters(characters_.data() + pieceStart, characters_.size() - pieceStart));
  return components;
}

std::vector<NSString> NSString::componentsSeparatedByString(const NSString& separator) const {
  const std::u16string& sep = separator.characters_;
  if (sep.empty()) return {*this};
  std::vector<NSString> components;
  size_t pieceStart = 0;
  for (size_t found; (found = characters_.find(sep, pieceStart)) != std::u16string::npos;) {
    components.push_back(stringWithCharacters(characters_.data() + pieceStart, found - pieceStart));
    pieceStart = found + sep.size();
  }
  components.push_back(stringWithCharacters(characters_.data() + pieceStart, characters_.size() - pieceStart));
  return components;
}

NSString NSString::stringByTrimmingCharactersInSet(const NSCharacterSet& set) const {
  auto member = [&](UChar32 c, size_t units) {
    return !(units == 1 && U16_IS_SURROGATE(c)) && set.longCharacterIsMember(static_cast<char32_t>(c));
  };
  size_t begin = 0;
  while (begin < characters_.size()) {
    size_t units = 0;
    UChar32 c = codePointAt(characters_, begin, &units);
    if (!member(c, units)) break;
    begin += units;
  }
  size_t end = characters_.size();
  while (end > begin) {
    // The code point that ends at end: a trailing surrogate may close a pair.
    size_t start = end - 1;
    if (U16_IS_TRAIL(characters_[start]) && start > begin && U16_IS_LEAD(characters_[start - 1])) --start;
    size_t units = 0;
    UChar32 c = codePointAt(characters_, start, &units);
    if (!member(c, units)) break;
    end = start;
  }
  return stringWithCharacters(characters_.data() + begin, end - begin);
}

NSString NSString::substringWithRange(NSRange range) const {
  size_t begin = std::min<size_t>(range.location, characters_.size());
  size_t length = std::min<size_t>(range.length, characters_.size() - begin);
  return stringWithCharacters(characters_.data() + begin, length);
}

NSString NSString::stringByAppendingString(const NSString& other) const {
  return NSString(characters_ + other.characters_);
}

NSString NSString::uppercaseString() const {
  if (characters_.empty()) return NSString();
  size_t units = std::min<size_t>(characters_.size(), static_cast<size_t>(INT32_MAX / 3));
  // The root locale (""): no tailoring, whatever the process's locale is.
  return NSString(convertWithICU<std::u16string>(units + 16, [&](char16_t* out, int32_t capacity,
                                                                 int32_t* needed, UErrorCode* status) {
    *needed = u_strToUpper(reinterpret_cast<UChar*>(out), capacity,
                           reinterpret_cast<const UChar*>(characters_.data()),
                           static_cast<int32_t>(units), "", status);
  }));
}

NSUInteger NSString::hash() const noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char16_t unit : characters_) {
    h ^= static_cast<std::uint64_t>(unit);
    h *= 0x100000001b3ULL;
  }
  return h;
}

namespace {

// Writes the number's text at `out` and answers where it ends; `out` has room for
// kNumberTextCapacity characters.
constexpr std::size_t kNumberTextCapacity = 400;  // the longest fixed-form double is 327
char* writeNumberText(char* out, CGFloat value) noexcept {
  if (value == 0.0) {  // negative zero too: equal sizes give equal texts
    *out = '0';
    return out + 1;
  }
  std::to_chars_result result;
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    // Whole numbers, as sizes mostly are, read the same as integers, which are much
    // quicker to write.
    result = std::to_chars(out, out + kNumberTextCapacity, static_cast<std::int64_t>(value));
  } else if (std::isfinite(value) && std::fabs(value) < 1e15) {
    result = std::to_chars(out, out + kNumberTextCapacity, value, std::chars_format::fixed);
  } else {
    result = std::to_chars(out, out + kNumberTextCapacity, value);
  }
  if (result.ec != std::errc()) return std::copy_n("nan", 3, out);
  return result.ptr;
}

}  // namespace

std::size_t NSStringFromSizeIntoBuffer(CGSize size, char* buffer) noexcept {
  static_assert(kNSStringFromSizeCapacity >= 2 * kNumberTextCapacity + 4);
  char* end = buffer;
  *end++ = '{';
  end = writeNumberText(end, size.width);
  *end++ = ',';
  *end++ = ' ';
  end = writeNumberText(end, size.height);
  *end++ = '}';
  return static_cast<std::size_t>(end - buffer);
}

std::string NSStringFromSize(CGSize size) {
  char text[kNSStringFromSizeCapacity];
  return std::string(text, NSStringFromSizeIntoBuffer(size, text));
}
