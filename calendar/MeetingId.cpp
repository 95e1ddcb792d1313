#include "calendar/MeetingId.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "zrkeel/platform/foundation/NSCharacterSet.h"

// The identifier is m\d{1,2}-\d{1,3}-\d{1,3} with ICU's \d (general category Nd),
// greedy, leftmost. At a given start the greedy pattern has one way to match, so one
// pass over the UTF-8 text finds what the regular expression finds: each group is the
// whole run of digits there, and a run too long for a group that a hyphen must follow
// fails that start. The letter m and the hyphen are ASCII, and UTF-8 never uses ASCII
// bytes inside a longer sequence, so they are found as bytes; an ill-formed sequence
// reads as U+FFFD, which is no digit, so it only ends a run.
namespace {

const NSCharacterSet& decimalDigits() {
  static const NSCharacterSet& digits = *NSCharacterSet::decimalDigitCharacterSet();
  return digits;
}

// The number of bytes of the non-ASCII decimal digit at the position, 0 when there is
// none.
__attribute__((noinline)) std::size_t nonASCIIDigitAt(std::string_view text, std::size_t at) noexcept {
  return decimalDigits().lengthOfMemberAtStartOfUTF8(text.substr(at));
}

// The number of bytes of the decimal digit at the position, 0 when there is none.
inline std::size_t digitAt(std::string_view text, std::size_t at) noexcept {
  if (at >= text.size()) return 0;
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return static_cast<unsigned>(byte - '0') < 10u ? 1 : 0;
  return nonASCIIDigitAt(text, at);
}

// Reads a run of digits at *at, at most `most` of them, moving *at past them; answers
// how many were read, and `most + 1` when the run goes on beyond `most`.
std::size_t digitRun(std::string_view text, std::size_t* at, std::size_t most) noexcept {
  std::size_t count = 0;
  while (std::size_t length = digitAt(text, *at)) {
    if (count == most) return most + 1;
    *at += length;
    ++count;
  }
  return count;
}

bool hyphenAt(std::string_view text, std::size_t at) noexcept { return at < text.size() && text[at] == '-'; }

// The end of the identifier that starts with the m at the position, or 0.
std::size_t identifierEndDecoding(std::string_view text, std::size_t m) noexcept {
  std::size_t at = m + 1;
  const std::size_t first = digitRun(text, &at, 2);
  if (first == 0 || first > 2 || !hyphenAt(text, at)) return 0;
  ++at;
  const std::size_t second = digitRun(text, &at, 3);
  if (second == 0 || second > 3 || !hyphenAt(text, at)) return 0;
  ++at;
  // The last group takes up to three digits and ignores what follows.
  if (digitRun(text, &at, 3) == 0) return 0;
  return at;
}

#if defined(__x86_64__) || defined(__i386__)
// The same for the common case of ASCII around the m: the 16 bytes after it hold no
// non-ASCII byte, so the groups are runs of ASCII digits, read off a bit mask at once.
std::size_t identifierEnd(std::string_view text, std::size_t m) noexcept {
  if (text.size() - m < 17) return identifierEndDecoding(text, m);
  const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + m + 1));
  if (_mm_movemask_epi8(after) != 0) return identifierEndDecoding(text, m);
  const __m128i isDigit = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(-128 + 10)),
                                         _mm_sub_epi8(after, _mm_set1_epi8(static_cast<char>('0' + 128))));
  const auto digits = static_cast<unsigned>(_mm_movemask_epi8(isDigit));
  const auto hyphens = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(after, _mm_set1_epi8('-'))));
  // The length of the run of digits from bit `at` on (at most 15 here).
  auto run = [digits](unsigned at) { return static_cast<unsigned>(__builtin_ctz(~(digits >> at))); };
  const unsigned first = run(0);
  if (first == 0 || first > 2 || !(hyphens >> first & 1u)) return 0;
  const unsigned second = run(first + 1);
  if (second == 0 || second > 3 || !(hyphens >> (first + 1 + second) & 1u)) return 0;
  const unsigned third = std::min(run(first + second + 2), 3u);
  if (third == 0) return 0;
  return m + 1 + first + 1 + second + 1 + third;
}
#else
std::size_t identifierEnd(std::string_view text, std::size_t m) noexcept { return identifierEndDecoding(text, m); }
#endif

// Whether the byte after an m may begin a digit: an ASCII digit or a non-ASCII byte.
bool mayBeginDigit(unsigned char byte) noexcept {
  return static_cast<unsigned>(byte - '0') < 10u || byte >= 0x80;
}

// The first position from `from` on that holds an m followed by a byte that may begin
// a digit, or the text's size; byte by byte, between m's found by memchr.
std::size_t nextCandidateBytewise(const unsigned char* bytes, std::size_t n, std::size_t i) noexcept {
  while (i + 1 < n) {
    const void* found = std::memchr(bytes + i, 'm', n - 1 - i);
    if (!found) return n;
    i = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
    if (mayBeginDigit(bytes[i + 1])) return i;
    ++i;
  }
  return n;
}

#if defined(__x86_64__) || defined(__i386__)
// Notes are mostly ASCII with many an m, so the search tests each position's byte and
// the next one at once, a vector of positions at a time. The candidates of a vector:
// an m whose next byte is an ASCII digit (after subtracting '0' + 128 the ten smallest
// signed bytes) or has its top bit set (non-ASCII); only top bits count.
__attribute__((target("avx2"))) inline __m256i candidatesAVX2(const unsigned char* at) noexcept {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  // Loaded once: the compiler would otherwise read it from memory for each of its two
  // uses, and the loads are what limit the loop.
  asm("" : "+x"(next));
  const __m256i isM = _mm256_cmpeq_epi8(here, _mm256_set1_epi8('m'));
  const __m256i isDigit = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + 10)),
                                            _mm256_sub_epi8(next, _mm256_set1_epi8(static_cast<char>('0' + 128))));
  return _mm256_and_si256(isM, _mm256_or_si256(isDigit, next));
}

__attribute__((target("avx2"))) std::size_t nextCandidateAVX2(const unsigned char* bytes, std::size_t n,
                                                              std::size_t i) noexcept {
  // Four vectors per step: one test for 128 positions.
  while (i + 129 <= n) {
    const __m256i a = candidatesAVX2(bytes + i), b = candidatesAVX2(bytes + i + 32);
    const __m256i c = candidatesAVX2(bytes + i + 64), d = candidatesAVX2(bytes + i + 96);
    if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d))) != 0) {
      const std::uint64_t low = static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
                                static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(b))) << 32;
      if (low != 0) return i + static_cast<std::size_t>(__builtin_ctzll(low));
      const std::uint64_t high = static_cast<std::uint32_t>(_mm256_movemask_epi8(c)) |
                                 static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(d))) << 32;
      return i + 64 + static_cast<std::size_t>(__builtin_ctzll(high));
    }
    i += 128;
  }
  while (i + 33 <= n) {
    if (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(candidatesAVX2(bytes + i)))) {
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    i += 32;
  }
  // The last pairs of a longer text: one vector that ends with the last pair, its
  // positions before i (seen already) masked off. Here n - 33 < i < n - 1.
  if (n >= 33 && i + 1 < n) {
    const std::size_t last = n - 33;
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(candidatesAVX2(bytes + last))) & (~0u << (i - last));
    return mask ? last + static_cast<std::size_t>(__builtin_ctz(mask)) : n;
  }
  return nextCandidateBytewise(bytes, n, i);
}

inline __m128i candidatesSSE2(const unsigned char* at) noexcept {
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  asm("" : "+x"(next));  // loaded once, as above
  const __m128i isM = _mm_cmpeq_epi8(here, _mm_set1_epi8('m'));
  const __m128i isDigit = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(-128 + 10)),
                                         _mm_sub_epi8(next, _mm_set1_epi8(static_cast<char>('0' + 128))));
  return _mm_and_si128(isM, _mm_or_si128(isDigit, next));
}

std::size_t nextCandidateSSE2(const unsigned char* bytes, std::size_t n, std::size_t i) noexcept {
  while (i + 65 <= n) {
    const __m128i a = candidatesSSE2(bytes + i), b = candidatesSSE2(bytes + i + 16);
    const __m128i c = candidatesSSE2(bytes + i + 32), d = candidatesSSE2(bytes + i + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
    i += 64;
  }
  while (i + 17 <= n) {
    if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(candidatesSSE2(bytes + i)))) {
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    i += 16;
  }
  return nextCandidateBytewise(bytes, n, i);
}
#endif

// The first position from `from` on that holds an m followed by a byte that may begin
// a digit, or the text's size.
std::size_t nextCandidate(std::string_view text, std::size_t from) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return nextCandidateAVX2(bytes, text.size(), from);
  return nextCandidateSSE2(bytes, text.size(), from);
#else
  return nextCandidateBytewise(bytes, text.size(), from);
#endif
}

}  // namespace

std::optional<std::string> extractMeetingId(const std::string& text) {
  const std::string_view view(text);
  for (std::size_t m = nextCandidate(view, 0); m < view.size(); m = nextCandidate(view, m + 1)) {
    if (std::size_t end = identifierEnd(view, m)) {
      return std::optional<std::string>(std::in_place, view.data() + m, end - m);
    }
  }
  return std::nullopt;
}
