// Initials of a mixed list of names (Latin, accented, CJK, edge cases) through the
// library, beside a hand-written loop over ICU's C API that computes the same.
#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <string>
#include <vector>

#include "zrkeel/Initials.h"

namespace {

const std::vector<std::string>& names() {
  // Includes a decomposed accent, a sharp s that grows to two letters in upper case, outer spaces,
  // and names without any letter.
  static const std::vector<std::string> list = {
      "Anna Maria Smith", "John Doe",          "\u00C9mile Zola",       "E\u0301lodie Durand",
      "\u674E \u5C0F\u9F99", "\u738B\u82B3",   "\u00DFandra xu",       "Ji\u0159\u00ED Nov\u00E1k",
      " leading space",   "trailing space ",   "Bj\u00F6rk Gu\u00F0mundsd\u00F3ttir", "\u5C71\u7530 \u592A\u90CE",
      "Ng\u00F4 \u0110\u00ECnh Di\u1EC7m", "",  "1 2",                  "\u0391\u03B8\u03B7\u03BD\u03AC \u03A0",
  };
  return list;
}

void BM_Initials(benchmark::State& state) {
  const auto& list = names();
  for (auto _ : state) {
    for (const auto& name : list) benchmark::DoNotOptimize(Initials::initials(name));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_Initials);

// The peer: the same rules written directly over ICU.
bool isSeparator(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }
bool isLetter(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0; }

// The first letter of the first character (base plus marks) of s[begin, end).
void appendFirstLetter(const UChar* s, int32_t begin, int32_t end, std::u16string* out) {
  // The range is empty when a name starts or ends with a separator.
  if (begin >= end) return;
  int32_t i = begin;
  UChar32 c;
  U16_NEXT(s, i, end, c);
  int32_t start = begin;
  for (;;) {
    if (isLetter(c)) {
      out->append(reinterpret_cast<const char16_t*>(s + start), static_cast<size_t>(i - start));
      return;
    }
    if (i >= end) return;
    start = i;
    U16_NEXT(s, i, end, c);
    // Only marks attached to the first character are searched further, so "1a" yields nothing: the
    // digit is no letter and "a" begins a new character.
    if (!(U_GET_GC_MASK(c) & U_GC_M_MASK)) return;
  }
}

std::string icuInitials(const std::string& name) {
  UChar text[256];
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text, 256, &length, name.data(), static_cast<int32_t>(name.size()), 0xFFFD, nullptr, &status);
  // firstEnd equal to length means that no separator has been seen. For "Anna Maria Smith" the
  // loop ends with firstEnd 4 and lastStart 11, which gives "AS"; the middle word is passed over.
  int32_t firstEnd = length, lastStart = 0;
  for (int32_t i = 0; i < length;) {
    int32_t at = i;
    UChar32 c;
    U16_NEXT(text, i, length, c);
    if (isSeparator(c)) {
      if (firstEnd == length) firstEnd = at;
      lastStart = i;
    }
  }
  std::u16string letters;
  appendFirstLetter(text, 0, firstEnd, &letters);
  // Without this test a single word would give its initial twice, as lastStart is still 0.
  if (firstEnd != length) appendFirstLetter(text, lastStart, length, &letters);
  // Reached by the empty name and by "1 2".
  if (letters.empty()) letters.push_back(u'#');
  UChar upper[64];
  // ICU calls do nothing when handed a failed status, so it is reset before each one.
  status = U_ZERO_ERROR;
  int32_t upperLength = u_strToUpper(upper, 64, reinterpret_cast<const UChar*>(letters.data()),
                                     static_cast<int32_t>(letters.size()), "", &status);
  char utf8[256];
  int32_t utf8Length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(utf8, 256, &utf8Length, upper, upperLength, &status);
  return std::string(utf8, static_cast<size_t>(utf8Length));
}

void BM_InitialsICUPeer(benchmark::State& state) {
  const auto& list = names();
  // Checked before the timed loop: the comparison is only fair if both sides compute the same
  // initials.
  for (const auto& name : list) {
    if (icuInitials(name) != Initials::initials(name)) state.SkipWithError(("peer differs on " + name).c_str());
  }
  for (auto _ : state) {
    for (const auto& name : list) benchmark::DoNotOptimize(icuInitials(name));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_InitialsICUPeer);

}  // namespace

BENCHMARK_MAIN();
