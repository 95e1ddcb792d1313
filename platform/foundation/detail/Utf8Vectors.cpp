#include "platform/foundation/detail/Utf8Vectors.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zrkeel::platform::foundation {

#if defined(__x86_64__) || defined(__i386__)
namespace {

#define ZR_SSSE3 __attribute__((target("ssse3")))

// Each byte is classified by the high and low halves of the byte before it and the
// high half of its own: three table look-ups whose bits, one per kind of error, survive
// their AND only where the pair is ill-formed (table 3-7 of Unicode, pair by pair). The
// third and fourth bytes of a sequence are told from a continuation after ASCII by the
// leads two and three bytes back.
constexpr char kTooShort = 1 << 0;    // a lead not followed by a continuation
constexpr char kTooLong = 1 << 1;     // a continuation after ASCII
constexpr char kOverlong3 = 1 << 2;   // E0 80..9F
constexpr char kTooLarge = 1 << 3;    // F4 90..BF, F5..FF 90..BF
constexpr char kSurrogate = 1 << 4;   // ED A0..BF
constexpr char kOverlong2 = 1 << 5;   // C0, C1
constexpr char kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr char kOverlong4 = 1 << 6;   // F0 80..8F
constexpr char kTwoConts = static_cast<char>(1 << 7);  // a continuation after one
constexpr char kCarry = kTooShort | kTooLong | kTwoConts;  // whatever the low half

ZR_SSSE3 __m128i nibbleLookup(__m128i table, __m128i nibbles) { return _mm_shuffle_epi8(table, nibbles); }

ZR_SSSE3 __m128i highNibbles(__m128i bytes) { return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F)); }

// The bits that are set where the block (after the previous one) is ill-formed.
ZR_SSSE3 __m128i errorsIn(__m128i input, __m128i previous) {
  const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
  const __m128i byte1High = nibbleLookup(
      _mm_setr_epi8(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  // ASCII
                    kTwoConts, kTwoConts, kTwoConts, kTwoConts,                                     // 10__
                    kTooShort | kOverlong2, kTooShort,                                             // 110_
                    kTooShort | kOverlong3 | kSurrogate,                                           // 1110
                    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),                           // 1111
      highNibbles(prev1));
  constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
  const __m128i byte1Low = nibbleLookup(
      _mm_setr_epi8(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
                    kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
                    kLarge | kSurrogate, kLarge, kLarge),
      _mm_and_si128(prev1, _mm_set1_epi8(0x0F)));
  constexpr char kContinuation = kTooLong | kOverlong2 | kTwoConts;
  const __m128i byte2High = nibbleLookup(
      _mm_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                    kContinuation | kOverlong3 | kTooLarge1000 | kOverlong4,  // 1000
                    kContinuation | kOverlong3 | kTooLarge,                   // 1001
                    kContinuation | kSurrogate | kTooLarge,                   // 101_
                    kContinuation | kSurrogate | kTooLarge,
                    kTooShort, kTooShort, kTooShort, kTooShort),
      highNibbles(input));
  const __m128i pairs = _mm_and_si128(_mm_and_si128(byte1High, byte1Low), byte2High);
  // 0x80 where a third or fourth byte is due: there two continuations in a row are
  // right, and anything else is not.
  const __m128i thirdByte = _mm_subs_epu8(_mm_alignr_epi8(input, previous, 14), _mm_set1_epi8(char(0xE0 - 0x80)));
  const __m128i fourthByte = _mm_subs_epu8(_mm_alignr_epi8(input, previous, 13), _mm_set1_epi8(char(0xF0 - 0x80)));
  const __m128i due = _mm_and_si128(_mm_or_si128(thirdByte, fourthByte), _mm_set1_epi8(char(0x80)));
  return _mm_xor_si128(due, pairs);
}

ZR_SSSE3 __m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

ZR_SSSE3 bool wellFormed(const std::uint8_t* p, std::size_t size) {
  __m128i previous = _mm_setzero_si128(), errors = _mm_setzero_si128();
  std::size_t i = 0;
  for (; size - i >= 64; i += 64) {
    const __m128i a = load(p + i), b = load(p + i + 16), c = load(p + i + 32), d = load(p + i + 48);
    errors = _mm_or_si128(errors, errorsIn(a, previous));
    previous = d;
    // 64 bytes of ASCII can only be wrong at their start, after a sequence cut short.
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    errors = _mm_or_si128(errors, errorsIn(b, a));
    errors = _mm_or_si128(errors, errorsIn(c, b));
    errors = _mm_or_si128(errors, errorsIn(d, c));
  }
  for (; size - i >= 16; i += 16) {
    const __m128i input = load(p + i);
    errors = _mm_or_si128(errors, errorsIn(input, previous));
    previous = input;
  }
  // The rest, then zeros: a sequence cut off by the end is one cut off by ASCII.
  alignas(16) std::uint8_t rest[16] = {};
  if (size > i) std::memcpy(rest, p + i, size - i);
  const __m128i last = load(rest);
  errors = _mm_or_si128(errors, errorsIn(last, previous));
  errors = _mm_or_si128(errors, errorsIn(_mm_setzero_si128(), last));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace

std::optional<bool> wellFormedUTF8InVectors(std::string_view bytes) noexcept {
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (!shuffles) return std::nullopt;
  return wellFormed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

#else

std::optional<bool> wellFormedUTF8InVectors(std::string_view) noexcept { return std::nullopt; }

#endif

}  // namespace zrkeel::platform::foundation
