// Hexadecimal colour texts and the scanner under them: any bytes give an opaque colour
// with components in 0...1, and the scanner moves only forward and only past what it read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/foundation/NSScanner.h"
#include "zrkeel/ColorRef.h"

namespace {

// The colour components lie in 0...1; alpha too unless the caller gave it.
void expectDrawable(const std::shared_ptr<NSColor>& color, bool alphaGiven = false) {
  if (!color) std::abort();
  CGFloat r = -1, g = -1, b = -1, a = -1;
  color->getRed(&r, &g, &b, &a);
  for (CGFloat v : {r, g, b}) {
    if (!(v >= 0.0 && v <= 1.0)) std::abort();
  }
  if (!alphaGiven && a != 1.0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint64_t hex = input.raw64();
  const double alpha = input.number();
  const std::string text = input.rest();

  expectDrawable(ColorRef::colorWithHexRGBString(text));
  expectDrawable(ColorRef::colorWithHexBGRString(text));
  expectDrawable(ColorRef::colorWithHexRGB(hex, alpha), true);
  expectDrawable(ColorRef::colorWithAdobeHexBGR(hex, alpha), true);

  NSScanner scanner(text);
  unsigned int value = 0x5A5A5A5A;
  while (!scanner.isAtEnd()) {
    const std::size_t before = scanner.scanLocation();
    const unsigned int previous = value;
    if (scanner.scanHexInt(&value)) {
      if (scanner.scanLocation() <= before || scanner.scanLocation() > text.size()) std::abort();
    } else {
      if (scanner.scanLocation() != before || value != previous) std::abort();
      scanner.setScanLocation(before + 1);  // step over what is not a number
    }
  }
  return 0;
}
