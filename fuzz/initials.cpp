// Initials and first letters of arbitrary bytes: never a crash, and always well-formed
// UTF-8 (an ill-formed input sequence reads as U+FFFD).
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "zrkeel/Initials.h"

namespace {

void expectWellFormed(const std::string& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string initials = Initials::initials(text);
  if (initials.empty()) std::abort();  // "#" when there are none
  expectWellFormed(initials);
  expectWellFormed(Initials::firstLetterOfTextWithText(text));
  return 0;
}
