#include "zrkeel/platform/foundation/NSString.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "platform/foundation/detail/Utf8Vectors.h"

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

namespace {

// An automaton over the well-formed byte sequences of Unicode 15, table 3-7, in the
// shift form: a state is a bit offset, and each byte's row holds every state's
// successor, so a step is one load that does not wait for the state and one shift.
// Texts of many megabytes with non-ASCII text all through them (the pasteboard checks
// every copy and every read) then cost a cycle or two a byte, and two halves of a text
// are run side by side.
enum Utf8State : int {
  kAccept,     // between sequences
  kOneMore,    // one continuation byte to come
  kTwoMore,    // two
  kThreeMore,  // three
  kAfterE0,    // A0..BF, then one more (no overlong forms)
  kAfterED,    // 80..9F, then one more (no surrogates)
  kAfterF0,    // 90..BF, then two more (no overlong forms)
  kAfterF4,    // 80..8F, then two more (nothing above U+10FFFF)
  kReject,     // never left
  kStates
};
constexpr int kStateBits = 6;  // a state's offset in a row is its number times this

constexpr Utf8State nextUtf8State(int state, int b) {
  const bool continuation = b >= 0x80 && b <= 0xBF;
  switch (state) {
    case kAccept:
      if (b < 0x80) return kAccept;
      if (b >= 0xC2 && b <= 0xDF) return kOneMore;
      if (b == 0xE0) return kAfterE0;
      if (b == 0xED) return kAfterED;
      if (b >= 0xE1 && b <= 0xEF) return kTwoMore;
      if (b == 0xF0) return kAfterF0;
      if (b >= 0xF1 && b <= 0xF3) return kThreeMore;
      if (b == 0xF4) return kAfterF4;
      return kReject;
    case kOneMore: return continuation ? kAccept : kReject;
    case kTwoMore: return continuation ? kOneMore : kReject;
    case kThreeMore: return continuation ? kTwoMore : kReject;
    case kAfterE0: return b >= 0xA0 && b <= 0xBF ? kOneMore : kReject;
    case kAfterED: return b >= 0x80 && b <= 0x9F ? kOneMore : kReject;
    case kAfterF0: return b >= 0x90 && b <= 0xBF ? kTwoMore : kReject;
    case kAfterF4: return b >= 0x80 && b <= 0x8F ? kTwoMore : kReject;
    default: return kReject;
  }
}

constexpr std::array<std::uint64_t, 256> utf8Rows() {
  std::array<std::uint64_t, 256> rows{};
  for (int b = 0; b < 256; ++b) {
    for (int state = 0; state < kStates; ++state)
      rows[b] |= std::uint64_t{static_cast<unsigned>(nextUtf8State(state, b)) * kStateBits} << (state * kStateBits);
  }
  return rows;
}

constexpr auto kUtf8Rows = utf8Rows();
constexpr std::uint64_t kAcceptOffset = kAccept * kStateBits, kRejectOffset = kReject * kStateBits;

std::uint64_t step(std::uint64_t state, std::uint8_t byte) { return (kUtf8Rows[byte] >> state) & 63; }

// The state after the bytes from the given one, with runs of ASCII between sequences
// taken eight bytes at a time.
std::uint64_t runUtf8(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t state) {
  while (p < end && state != kRejectOffset) {
    if (state == kAcceptOffset) {
      while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ull) break;
        p += 8;
      }
    }
    for (const std::uint8_t* stop = p + std::min<std::ptrdiff_t>(end - p, 64); p < stop; ++p) state = step(state, *p);
  }
  return state;
}

// Whether the 64 bytes are ASCII.
bool asciiBlock(const std::uint8_t* p) {
  std::uint64_t any = 0;
  for (int i = 0; i < 8; ++i) {
    std::uint64_t word;
    std::memcpy(&word, p + 8 * i, sizeof word);
    any |= word;
  }
  return !(any & 0x8080808080808080ull);
}

}  // namespace

bool NSString::isWellFormedUTF8(std::string_view utf8) noexcept {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const std::uint8_t* const end = begin + utf8.size();
  // Past a few bytes the vector check is several times quicker, where there is one.
  if (utf8.size() >= 16) {
    if (auto wellFormed = zrkeel::platform::foundation::wellFormedUTF8InVectors(utf8)) return *wellFormed;
  }
  if (utf8.size() < 4096) return runUtf8(begin, end, kAcceptOffset) == kAcceptOffset;
  // Two halves side by side, split before a byte that starts a sequence (well-formed
  // text has at most three continuation bytes in a row), 64 bytes at a time; a block
  // of ASCII between sequences is only looked at.
  const std::uint8_t* middle = begin + utf8.size() / 2;
  for (int i = 0; i < 4 && (*middle & 0xC0) == 0x80; ++i) ++middle;
  if ((*middle & 0xC0) == 0x80) return false;
  constexpr std::ptrdiff_t kBlock = 64;
  const std::uint8_t *a = begin, *b = middle;
  std::uint64_t first = kAcceptOffset, second = kAcceptOffset;
  for (; middle - a >= kBlock && end - b >= kBlock; a += kBlock, b += kBlock) {
    const bool skipA = first == kAcceptOffset && asciiBlock(a), skipB = second == kAcceptOffset && asciiBlock(b);
    if (!skipA && !skipB) {
      for (std::ptrdiff_t i = 0; i < kBlock; ++i) {
        first = step(first, a[i]);
        second = step(second, b[i]);
      }
    } else if (!skipA) {
      for (std::ptrdiff_t i = 0; i < kBlock; ++i) first = step(first, a[i]);
    } else if (!skipB) {
      for (std::ptrdiff_t i = 0; i < kBlock; ++i) second = step(second, b[i]);
    }
    if (first == kRejectOffset || second == kRejectOffset) return false;
  }
  return runUtf8(a, middle, first) == kAcceptOffset && runUtf8(b, end, second) == kAcceptOffset;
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
