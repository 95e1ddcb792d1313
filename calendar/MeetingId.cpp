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
// The same for the common case of ASCII around the m: the bytes after it that decide
// the answer are ASCII, so the groups are runs of ASCII digits, read off bit masks of
// the 16 bytes after the m at once. A non-ASCII byte that ends a run may be a digit of
// another script, and only then are the bytes decoded; one beyond the bytes that decide
// (as in "m2 på") does not matter. Near the end of a text the 16 bytes are its last
// ones and the masks are shifted to begin after the m, so that the bytes past the end
// read as neither digit nor hyphen.
inline __attribute__((always_inline)) std::size_t identifierEnd(std::string_view text, std::size_t m) noexcept {
  const char* from = text.data() + m + 1;
  unsigned shift = 0;
  if (text.size() - m < 17) {
    if (text.size() < 16) return identifierEndDecoding(text, m);
    from = text.data() + text.size() - 16;
    shift = static_cast<unsigned>(m + 1 - (text.size() - 16));
  }
  const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const auto nonASCII = static_cast<unsigned>(_mm_movemask_epi8(after)) >> shift;
  const __m128i isDigit = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(-128 + 10)),
                                         _mm_sub_epi8(after, _mm_set1_epi8(static_cast<char>('0' + 128))));
  const auto digits = static_cast<unsigned>(_mm_movemask_epi8(isDigit)) >> shift;
  const auto hyphens = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(after, _mm_set1_epi8('-')))) >> shift;
  // The length of the run of ASCII digits from bit `at` on (at most 16 - at).
  auto run = [digits](unsigned at) { return static_cast<unsigned>(__builtin_ctz(~(digits >> at))); };
  auto isHyphen = [hyphens](unsigned at) { return (hyphens >> at & 1u) != 0; };
  auto undecided = [nonASCII](unsigned at) { return (nonASCII >> at & 1u) != 0; };
  // Each group: a run too long fails whatever follows it; a shorter one ends at a byte
  // that, when non-ASCII, only decoding tells from a digit.
  const unsigned first = run(0);
  if (first > 2) return 0;
  if (undecided(first)) return identifierEndDecoding(text, m);
  if (first == 0 || !isHyphen(first)) return 0;
  const unsigned secondAt = first + 1, second = run(secondAt);
  if (second > 3) return 0;
  if (undecided(secondAt + second)) return identifierEndDecoding(text, m);
  if (second == 0 || !isHyphen(secondAt + second)) return 0;
  // The last group takes up to three digits and ignores what follows.
  const unsigned thirdAt = secondAt + second + 1, third = run(thirdAt);
  if (third < 3 && undecided(thirdAt + third)) return identifierEndDecoding(text, m);
  if (third == 0) return 0;
  return m + 1 + thirdAt + std::min(third, 3u);
}
#else
std::size_t identifierEnd(std::string_view text, std::size_t m) noexcept { return identifierEndDecoding(text, m); }
#endif

// The smallest byte that leads a non-ASCII decimal digit (that of U+0660 today). Lead
// bytes grow with the code points they begin, so an m before a smaller non-ASCII byte
// (an accented Latin letter, a Greek or Cyrillic one) begins no identifier.
__attribute__((noinline)) unsigned char findSmallestDigitLead() noexcept {
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (!decimalDigits().longCharacterIsMember(c)) continue;
    if (c < 0x800) return static_cast<unsigned char>(0xC0 | c >> 6);
    if (c < 0x10000) return static_cast<unsigned char>(0xE0 | c >> 12);
    return static_cast<unsigned char>(0xF0 | c >> 18);
  }
  return 0xFF;  // no digit beyond ASCII: only 0xFF passes, which never begins one
}

inline unsigned char smallestDigitLead() noexcept {
  static const unsigned char lead = findSmallestDigitLead();
  return lead;
}

// Where an identifier was found; start == end when there is none.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Tries the candidates of a mask (bit k stands for the m at base + k), lowest first;
// true when one begins an identifier, which *found then holds.
inline bool tryCandidates(std::string_view text, std::size_t base, std::uint64_t mask, Span* found) noexcept {
  for (; mask != 0; mask &= mask - 1) {
    const std::size_t m = base + static_cast<std::size_t>(__builtin_ctzll(mask));
    if (const std::size_t end = identifierEnd(text, m)) {
      *found = {m, end};
      return true;
    }
  }
  return false;
}

// The same for the two masks of a 128-position step (bits of `high` for base + 64 + k),
// in one loop: one call for the step, where trying each mask in turn costs a call and
// its saving of registers for each, the empty one included.
bool tryStep(std::string_view text, std::size_t base, std::uint64_t low, std::uint64_t high, Span* found) noexcept {
  for (std::uint64_t mask = low;; mask = high, high = 0, base += 64) {
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t m = base + static_cast<std::size_t>(__builtin_ctzll(mask));
      if (const std::size_t end = identifierEnd(text, m)) {
        *found = {m, end};
        return true;
      }
    }
    if (high == 0) return false;
  }
}

// The search from position i on, byte by byte between m's found by memchr. A candidate
// is an m followed by an ASCII digit or a byte that may lead a non-ASCII one.
Span findBytewise(std::string_view text, std::size_t i) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char smallestLead = smallestDigitLead();
  Span found;
  while (i + 1 < n) {
    const void* m = std::memchr(bytes + i, 'm', n - 1 - i);
    if (!m) break;
    i = static_cast<std::size_t>(static_cast<const unsigned char*>(m) - bytes);
    const unsigned char next = bytes[i + 1];
    if ((static_cast<unsigned>(next - '0') < 10u || next >= smallestLead) && tryCandidates(text, i, 1, &found)) break;
    ++i;
  }
  return found;
}

#if defined(__x86_64__) || defined(__i386__)
// Notes are mostly ASCII with many an m, and accented words and tokens such as m2 put an
// m before a non-ASCII byte or a digit every few hundred bytes; leaving the loop costs
// more than testing, so the test lets few positions through. The candidates of a
// vector are the same as byte by byte. Only top bits count, and the tests of the next
// byte are additions that saturate: '0'...'9' become -128...-119, which stay below 0
// when 118 is added; subtracting `leadOffset` (the smallest lead less 0x80) leaves the
// top bit of the bytes from the smallest lead on.
__attribute__((target("avx2"))) inline __m256i candidatesAVX2(const unsigned char* at, __m256i leadOffset) noexcept {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  // Loaded once: the compiler would otherwise read it from memory for each of its two
  // uses, and the loads share the processor's ports with the tests.
  asm("" : "+x"(next));
  const __m256i isM = _mm256_cmpeq_epi8(here, _mm256_set1_epi8('m'));
  const __m256i isDigit = _mm256_adds_epi8(_mm256_add_epi8(next, _mm256_set1_epi8(static_cast<char>(0x80 - '0'))),
                                           _mm256_set1_epi8(118));
  return _mm256_and_si256(isM, _mm256_or_si256(isDigit, _mm256_subs_epu8(next, leadOffset)));
}

// The first step of four vectors (128 positions) from i on that holds a candidate, or
// the first i from which fewer than 129 bytes are left: the loop of the search, with no
// call in it, so that its constants stay in registers.
__attribute__((target("avx2"))) inline std::size_t nextStepAVX2(const unsigned char* bytes, std::size_t n,
                                                                std::size_t i, __m256i leadOffset) noexcept {
  for (; i + 129 <= n; i += 128) {
    const __m256i a = candidatesAVX2(bytes + i, leadOffset), b = candidatesAVX2(bytes + i + 32, leadOffset);
    const __m256i c = candidatesAVX2(bytes + i + 64, leadOffset), d = candidatesAVX2(bytes + i + 96, leadOffset);
    if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d))) != 0) break;
  }
  return i;
}

// The candidates of 64 positions, bit k for the position at + k.
__attribute__((target("avx2"))) inline std::uint64_t candidateMaskAVX2(const unsigned char* at,
                                                                      __m256i leadOffset) noexcept {
  const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(candidatesAVX2(at, leadOffset)));
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(candidatesAVX2(at + 32, leadOffset)));
  return low | static_cast<std::uint64_t>(high) << 32;
}

__attribute__((target("avx2"))) Span findAVX2(std::string_view text) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const __m256i leadOffset = _mm256_set1_epi8(static_cast<char>(smallestDigitLead() - 0x80));
  Span found;
  std::size_t i = 0;
  // The candidates of a step are tried where they were found, and the search goes on
  // with the next step.
  while ((i = nextStepAVX2(bytes, n, i, leadOffset)) + 129 <= n) {
    if (tryCandidates(text, i, candidateMaskAVX2(bytes + i, leadOffset), &found) ||
        tryCandidates(text, i + 64, candidateMaskAVX2(bytes + i + 64, leadOffset), &found)) {
      return found;
    }
    i += 128;
  }
  for (; i + 33 <= n; i += 32) {
    const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(candidatesAVX2(bytes + i, leadOffset)));
    if (tryCandidates(text, i, mask, &found)) return found;
  }
  // The last pairs of a longer text: one vector that ends with the last pair, its
  // positions before i (seen already) masked off. Here n - 33 < i < n - 1.
  if (n >= 33 && i + 1 < n) {
    const std::size_t last = n - 33;
    const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(candidatesAVX2(bytes + last, leadOffset)));
    tryCandidates(text, last, mask & (~std::uint32_t{0} << (i - last)), &found);
    return found;
  }
  return findBytewise(text, i);
}

// With AVX-512BW: 64 positions a vector, and the test in vector operations alone (they
// keep more of the processor's ports busy than comparisons into mask registers), which
// leaves a zero byte where a candidate begins. The unsigned saturating differences are
// zero for an ASCII digit (the byte less '0', less 9) and for a byte no smaller than the
// smallest lead (the lead less the byte); the m is the byte equal to 'm'.
__attribute__((target("avx512bw"))) inline __m512i nonCandidatesAVX512(__m512i here, __m512i next,
                                                                       __m512i lead) noexcept {
  const __m512i notDigit = _mm512_subs_epu8(_mm512_sub_epi8(next, _mm512_set1_epi8('0')), _mm512_set1_epi8(9));
  const __m512i notCandidateNext = _mm512_min_epu8(notDigit, _mm512_subs_epu8(lead, next));
  return _mm512_ternarylogic_epi32(here, _mm512_set1_epi8('m'), notCandidateNext, 0xBE);  // (a ^ b) | c
}

__attribute__((target("avx512bw"))) inline __m512i nonCandidatesAVX512(const unsigned char* at,
                                                                       __m512i lead) noexcept {
  return nonCandidatesAVX512(_mm512_loadu_si512(at), _mm512_loadu_si512(at + 1), lead);
}

// The candidates of 64 positions, bit k for the position at + k.
__attribute__((target("avx512bw"))) inline std::uint64_t candidatesAVX512(__m512i nonCandidates) noexcept {
  return _mm512_testn_epi8_mask(nonCandidates, nonCandidates);
}

// The first step of two vectors (128 positions) from i on that holds a candidate, and
// its candidates (bit k for the position i + k), or the first i from which fewer than
// 129 bytes are left; no call, as above.
struct StepAVX512 {
  std::size_t at;
  std::uint64_t low;
  std::uint64_t high;
};

__attribute__((target("avx512bw"))) inline StepAVX512 nextStepAVX512(const unsigned char* bytes, std::size_t n,
                                                                     std::size_t i, __m512i lead) noexcept {
  for (; i + 129 <= n; i += 128) {
    const __m512i low = nonCandidatesAVX512(bytes + i, lead), high = nonCandidatesAVX512(bytes + i + 64, lead);
    if (candidatesAVX512(_mm512_min_epu8(low, high)) != 0) return {i, candidatesAVX512(low), candidatesAVX512(high)};
  }
  return {i, 0, 0};
}

// Of the candidates of 64 positions from `at` on, those whose next bytes may still begin
// the first group and its hyphen: a non-ASCII byte after the m (the test above let it
// through), or an ASCII digit and then a hyphen, a byte that may lead a non-ASCII digit,
// or a second ASCII digit and a hyphen. Tokens such as m2 and m1 before a space end
// here, inside the vector step, instead of in a call that reads the candidate's bytes
// again; reads three bytes past the 64 positions.
__attribute__((target("avx512bw"))) inline std::uint64_t firstGroupMayFollowAVX512(const unsigned char* at,
                                                                                  std::uint64_t candidates,
                                                                                  __m512i lead) noexcept {
  const __m512i one = _mm512_loadu_si512(at + 1), two = _mm512_loadu_si512(at + 2);
  const __m512i three = _mm512_loadu_si512(at + 3);
  const __m512i hyphen = _mm512_set1_epi8('-');
  const std::uint64_t nonASCIIAfterM = _mm512_cmpge_epu8_mask(one, lead);
  const std::uint64_t secondDigit =
      _mm512_cmplt_epu8_mask(_mm512_sub_epi8(two, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
  const std::uint64_t hyphenSecond = _mm512_cmpeq_epi8_mask(two, hyphen);
  const std::uint64_t nonASCIISecond = _mm512_cmpge_epu8_mask(two, lead);
  const std::uint64_t hyphenThird = _mm512_cmpeq_epi8_mask(three, hyphen);
  return candidates & (nonASCIIAfterM | hyphenSecond | nonASCIISecond | (secondDigit & hyphenThird));
}

__attribute__((target("avx512bw"))) Span findAVX512(std::string_view text) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const __m512i lead = _mm512_set1_epi8(static_cast<char>(smallestDigitLead()));
  Span found;
  std::size_t i = 0;
  for (;;) {
    const StepAVX512 step = nextStepAVX512(bytes, n, i, lead);
    i = step.at;
    if (i + 129 > n) break;
    std::uint64_t low = step.low, high = step.high;
    if (i + 131 <= n) {
      low = firstGroupMayFollowAVX512(bytes + i, low, lead);
      high = firstGroupMayFollowAVX512(bytes + i + 64, high, lead);
    }
    if ((low | high) != 0 && tryStep(text, i, low, high, &found)) return found;
    i += 128;
  }
  // The last pairs, fewer than 128 (all of a short text), in two vectors of masked
  // loads, which read no byte past the end and give zeros, no m, in its place; their
  // candidates are tried after both are known, so that no call comes between them.
  if (i + 1 < n) {
    const std::size_t pairs = n - 1 - i;
    const __mmask64 low = pairs >= 64 ? ~__mmask64{0} : (__mmask64{1} << pairs) - 1;
    const __mmask64 high = pairs > 64 ? (__mmask64{1} << (pairs - 64)) - 1 : 0;
    const std::uint64_t first = candidatesAVX512(nonCandidatesAVX512(
        _mm512_maskz_loadu_epi8(low, bytes + i), _mm512_maskz_loadu_epi8(low, bytes + i + 1), lead));
    const std::uint64_t second = candidatesAVX512(nonCandidatesAVX512(
        _mm512_maskz_loadu_epi8(high, bytes + i + 64), _mm512_maskz_loadu_epi8(high, bytes + i + 65), lead));
    tryStep(text, i, first, second, &found);
  }
  return found;
}

inline __m128i candidatesSSE2(const unsigned char* at, __m128i leadOffset) noexcept {
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  asm("" : "+x"(next));  // loaded once, as above
  const __m128i isM = _mm_cmpeq_epi8(here, _mm_set1_epi8('m'));
  const __m128i isDigit =
      _mm_adds_epi8(_mm_add_epi8(next, _mm_set1_epi8(static_cast<char>(0x80 - '0'))), _mm_set1_epi8(118));
  return _mm_and_si128(isM, _mm_or_si128(isDigit, _mm_subs_epu8(next, leadOffset)));
}

inline std::size_t nextStepSSE2(const unsigned char* bytes, std::size_t n, std::size_t i, __m128i leadOffset) noexcept {
  for (; i + 65 <= n; i += 64) {
    const __m128i a = candidatesSSE2(bytes + i, leadOffset), b = candidatesSSE2(bytes + i + 16, leadOffset);
    const __m128i c = candidatesSSE2(bytes + i + 32, leadOffset), d = candidatesSSE2(bytes + i + 48, leadOffset);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
  }
  return i;
}

Span findSSE2(std::string_view text) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const __m128i leadOffset = _mm_set1_epi8(static_cast<char>(smallestDigitLead() - 0x80));
  Span found;
  std::size_t i = 0;
  while ((i = nextStepSSE2(bytes, n, i, leadOffset)) + 65 <= n) {
    std::uint64_t mask = 0;
    for (unsigned k = 0; k < 4; ++k) {
      mask |= static_cast<std::uint64_t>(_mm_movemask_epi8(candidatesSSE2(bytes + i + 16 * k, leadOffset))) << 16 * k;
    }
    if (tryCandidates(text, i, mask, &found)) return found;
    i += 64;
  }
  for (; i + 17 <= n; i += 16) {
    const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(candidatesSSE2(bytes + i, leadOffset)));
    if (tryCandidates(text, i, mask, &found)) return found;
  }
  return findBytewise(text, i);
}
#endif

bool available(MeetingIdScan scan) noexcept {
  switch (scan) {
    case MeetingIdScan::bytes: return true;
#if defined(__x86_64__) || defined(__i386__)
    case MeetingIdScan::sse2: return __builtin_cpu_supports("sse2");
    case MeetingIdScan::avx2: return __builtin_cpu_supports("avx2");
    case MeetingIdScan::avx512: return __builtin_cpu_supports("avx512bw");
#else
    case MeetingIdScan::sse2:
    case MeetingIdScan::avx2:
    case MeetingIdScan::avx512: return false;
#endif
  }
  return false;
}

inline Span find(std::string_view text, MeetingIdScan scan) noexcept {
  switch (scan) {
#if defined(__x86_64__) || defined(__i386__)
    case MeetingIdScan::avx512: return findAVX512(text);
    case MeetingIdScan::avx2: return findAVX2(text);
    case MeetingIdScan::sse2: return findSSE2(text);
#endif
    default: return findBytewise(text, 0);
  }
}

MeetingIdScan widestScan() noexcept {
  static const MeetingIdScan widest = available(MeetingIdScan::avx512) ? MeetingIdScan::avx512
                                      : available(MeetingIdScan::avx2) ? MeetingIdScan::avx2
                                      : available(MeetingIdScan::sse2) ? MeetingIdScan::sse2
                                                                       : MeetingIdScan::bytes;
  return widest;
}

inline std::optional<std::string> identifierOf(const std::string& text, MeetingIdScan scan) {
  const Span found = find(text, scan);
  if (found.start == found.end) return std::nullopt;
  return std::optional<std::string>(std::in_place, text.data() + found.start, found.end - found.start);
}

}  // namespace

bool meetingIdScanAvailable(MeetingIdScan scan) noexcept { return available(scan); }

std::optional<std::string> extractMeetingId(const std::string& text) { return identifierOf(text, widestScan()); }

std::optional<std::string> extractMeetingId(const std::string& text, MeetingIdScan scan) {
  return identifierOf(text, available(scan) ? scan : MeetingIdScan::bytes);
}
