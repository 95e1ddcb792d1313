// zrkeel color: a colour from a hex value, bytes or a hex text, optionally shaded.
#include <cstdio>
#include <optional>
#include <iostream>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "PixelLimits.h"
#include "zrkeel/platform/appkit/NSColorSpace.h"
#include "zrkeel/platform/foundation/NSScanner.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ColorShading.h"
#include "zrkeel/ImageCompositing.h"

namespace zrkeel::cli {
namespace {

// Three byte components, each 0 to 255 (the library would take larger ones as
// components above 1).
std::vector<std::uint64_t> parseBytes(const std::string& text) {
  std::vector<std::uint64_t> bytes;
  // The range of a part is checked as it is read and the count after the loop, so 300,1 is refused
  // for the byte 300 and not for having two parts.
  for (const auto& part : splitList(text)) {
    const std::uint64_t byte = parseUnsigned(part, "byte");
    if (byte > 255) throw UsageError("bad byte '" + part + "': bytes are 0 to 255");
    bytes.push_back(byte);
  }
  // colorFromOptions indexes b[0] to b[2] without looking at the size, so exactly three elements
  // is this function's promise to it.
  if (bytes.size() != 3) throw UsageError("bad bytes '" + text + "': expected R,G,B, for example 255,128,0");
  return bytes;
}

double parseAlpha(const std::string& text) {
  const double alpha = parseNumber(text, "alpha");
  // Both ends are allowed: 0 is fully transparent and 1 fully opaque.
  if (alpha < 0 || alpha > 1) throw UsageError("bad alpha '" + text + "': alpha is 0 to 1");
  return alpha;
}

// --hex: up to six digits are the value (as the byte order reads it); eight digits are
// RRGGBBAA, the value and then the alpha, as compose reads colours.
struct HexColour {
  // The colour without its alpha digits, still in the order it was typed; colorFromOptions applies
  // --order to it.
  std::uint64_t value;
  // Empty when the text had no alpha digits, which lets colorFromOptions tell an alpha of 1 typed
  // as FF from none given, and refuse --alpha beside the former.
  std::optional<double> alpha;
};

// Splits the text by the number of digits typed, not by the size of the number, because leading
// zeros count: 000000FF is black with alpha 1, while FF is the plain value 255 with no alpha.
HexColour parseHexColour(const std::string& text) {
  const std::uint64_t v = parseHex(text, "hex value");
  if (withoutHexPrefix(text).size() > 8) {
    throw UsageError("bad hex value '" + text + "': more than 8 digits; expected RRGGBB or RRGGBBAA");
  }
  // For 3366CC80 the shift leaves 3366CC and the low byte 80 is 128, so the alpha is 128 / 255.0,
  // about 0.502. The divisor must stay a floating-point number: whole-number division would give 0
  // for every byte below FF.
  if (withoutHexPrefix(text).size() == 8) return {v >> 8, (v & 0xFF) / 255.0};
  return {v, std::nullopt};
}

// The space under the name --space gives it.
std::string spaceName(const NSColorSpace& space) {
  // runColor compares the strings returned here to see whether shading changed the space, so two
  // spaces that must be told apart need different names.
  if (space.profile() == NSColorSpace::Profile::CalibratedRGB) return "calibrated RGB";
  return space.localizedName();
}

// A note when the library reads no number from a text: its answer, opaque black, is
// printed all the same.
void noteTextWithoutNumber(const std::string& text) {
  // The scanned number is thrown away; what counts is whether the scan succeeds. The colour itself
  // is made later from the same text by ColorRef.
  unsigned int number = 0;
  if (NSScanner::scannerWithString(text)->scanHexInt(&number)) return;
  std::string hint;
  // Finds the first character after white space. For an empty or blank text there is none, and the
  // note is printed without a hint.
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first != std::string::npos && text[first] == '#') {
    // For #3366CC the hint offers 3366CC or 0x3366CC, both built from what follows the #.
    hint = " (a # is not read as part of one; write " + text.substr(first + 1) + " or 0x" + text.substr(first + 1) +
           ")";
  }
  // The note goes to standard error, which keeps the colour's lines on standard output unchanged
  // for a program that reads them.
  std::fprintf(stderr, "zrkeel color: note: '%s' does not begin with a hexadecimal number%s, so the colour is "
               "opaque black\n", text.c_str(), hint.c_str());
}

// Checks the options shared by the three sources first, then takes the branch of the one source
// given. Each branch refuses the options that have no meaning for it instead of ignoring them.
std::shared_ptr<NSColor> colorFromOptions(const Options& o) {
  // The three answers add up as 0 or 1 each, so a sum other than 1 means that no source or several
  // were given.
  int sources = o.has("hex") + o.has("bytes") + o.has("text");
  if (sources != 1) throw UsageError("give exactly one of --hex, --bytes and --text");
  std::string order = o.value("order").value_or("bgr");
  if (order != "rgb" && order != "bgr") throw UsageError("bad order '" + order + "': expected rgb or bgr");
  std::string space = o.value("space").value_or("calibrated");
  if (space != "calibrated" && space != "adobe") {
    throw UsageError("bad space '" + space + "': expected calibrated or adobe");
  }
  bool adobe = space == "adobe";
  bool bgr = order == "bgr";
  // Parsed before the branches, so with --text an alpha of 2 is reported as out of range, and a
  // valid one is refused further down.
  double alpha = o.has("alpha") ? parseAlpha(*o.value("alpha")) : 1.0;

  if (auto hex = o.value("hex")) {
    HexColour colour = parseHexColour(*hex);
    if (colour.alpha) {
      // Refused even when both alphas agree, so neither has to win over the other.
      if (o.has("alpha")) throw UsageError("give the alpha once: as the last two of 8 hex digits, or with --alpha");
      alpha = *colour.alpha;
    }
    const std::uint64_t v = colour.value;
    // The value 3366CC has red 33 (51) through the BGR calls and red CC (204) through the RGB
    // ones. Eight digits have already lost their alpha here, so the order concerns the six that
    // remain.
    if (adobe) return bgr ? ColorRef::colorWithAdobeHexBGR(v, alpha) : ColorRef::colorWithAdobeHexRGB(v, alpha);
    return bgr ? ColorRef::colorWithHexBGR(v, alpha) : ColorRef::colorWithHexRGB(v, alpha);
  }
  if (auto bytes = o.value("bytes")) {
    // The check is on the option being given, not on its value, because order already holds its
    // default bgr here.
    if (o.has("order")) throw UsageError("--order goes with --hex and --text; --bytes are R,G,B");
    auto b = parseBytes(*bytes);
    if (adobe) return ColorRef::colorWithAdobeRedByte(b[0], b[1], b[2], alpha);
    return ColorRef::colorWithCalibratedRedByte(b[0], b[1], b[2], alpha);
  }
  // Reached with --text alone, since the other two sources have returned. An explicit --space
  // calibrated passes, as it asks for what a text gives anyway.
  if (adobe) throw UsageError("a colour from a text is always calibrated RGB; drop --space adobe");
  if (o.has("alpha")) throw UsageError("a colour from a text is always opaque; drop --alpha");
  std::string text = *o.value("text");
  noteTextWithoutNumber(text);
  return bgr ? ColorRef::colorWithHexBGRString(text) : ColorRef::colorWithHexRGBString(text);
}

// Runs in a fixed order: check the options, make the colour, shade it, write the swatch, then
// print. The results go to standard output last, so an error thrown before that leaves none of
// them there.
int runColor(const Arguments& args) {
  Options o(args, {"hex", "bytes", "text", "order", "space", "alpha", "output", "size"},
            {"lighter", "darker"});
  if (!o.positional().empty()) throw UsageError("unexpected argument '" + o.positional()[0] + "'");
  if (o.has("lighter") && o.has("darker")) throw UsageError("give at most one of --lighter and --darker");
  // Every argument is checked before anything is printed.
  auto output = o.value("output");
  if (o.has("size") && !output) throw UsageError("--size needs -o FILE.png");
  CGSize size = o.has("size") ? parseSize(*o.value("size")) : CGSize{64, 64};
  // Without --size this checks the default 64x64, so the call needs no condition of its own.
  requireDrawableSize(size, 1.0, "the swatch");
  auto color = colorFromOptions(o);
  // Taken before the shading replaces color, because the space line below compares the space given
  // with the one the shade ended in.
  const std::string given = spaceName(*color->colorSpace());
  const char* shade = o.has("lighter") ? "lighter" : o.has("darker") ? "darker" : nullptr;
  // At most one of these two lines acts, as both options together were refused above; otherwise
  // the second would shade the first one's result.
  if (o.has("lighter")) color = ColorShading::lighterColorForColor(color);
  if (o.has("darker")) color = ColorShading::darkerColorForColor(color);

  std::shared_ptr<NSImage> swatch;
  if (output) {
    // Drawn from the colour after shading, so the file shows the same colour as the printed
    // components.
    swatch = ImageCompositing::imageWithColor(color, size);
    writePNG(*swatch, *output);
  }

  CGFloat h = 0, s = 0, b = 0, a = 0;
  color->getHue(&h, &s, &b, &a);
  const std::string space = spaceName(*color->colorSpace());
  // A shade of a colour that was calibrated already takes the plain line below, as its space did
  // not change.
  if (shade && space != given) {
    // The shades are made from hue, saturation and brightness in calibrated RGB,
    // whatever space the colour was in.
    std::printf("space: %s (the %s shade of a colour in %s: shades are always calibrated RGB)\n", space.c_str(),
                shade, given.c_str());
  } else {
    std::printf("space: %s\n", space.c_str());
  }
  std::printf("red: %.6g\ngreen: %.6g\nblue: %.6g\nalpha: %.6g\n", color->redComponent(),
              color->greenComponent(), color->blueComponent(), color->alphaComponent());
  std::printf("hue: %.6g\nsaturation: %.6g\nbrightness: %.6g\n", h, s, b);

  if (swatch) {
    // The swatch is one flat colour, so a single corner pixel stands for the whole. The line is
    // left out when no pixel can be read there.
    auto pixel = swatch->pixelAtPoint({0, 0});
    if (pixel) std::printf("drawn: #%02X%02X%02X alpha %u\n", pixel->red, pixel->green, pixel->blue, pixel->alpha);
    std::printf("swatch: %s\n", output->c_str());
  }
  return 0;
}

// Nothing calls this by name: constructing the object at static initialization hands over the
// command's name, summary, usage text and function.
const CommandRegistration registration({
    "color",
    "make a colour from a hex value, bytes or a hex text, print it, draw a swatch",
    "  zrkeel color --hex VALUE [--order rgb|bgr] [--space calibrated|adobe] [--alpha A]\n"
    "  zrkeel color --bytes R,G,B [--space calibrated|adobe] [--alpha A]\n"
    "  zrkeel color --text TEXT [--order rgb|bgr]\n"
    "  each form also takes [--lighter | --darker] [-o SWATCH.png [--size WxH]]\n\n"
    "  --hex is hexadecimal, with or without 0x or # (3366CC, 0x3366CC, #3366CC); with 8\n"
    "  digits it is RRGGBBAA, the last two the alpha (3366CC80), as compose reads colours.\n"
    "  --order bgr (the default) reads 0xRRGGBB as written; --order rgb reads 0xBBGGRR.\n"
    "  --bytes are 0 to 255, --alpha 0 to 1. --text reads the hexadecimal number at the\n"
    "  start of the text (after white space, with or without 0x), else gives opaque black:\n"
    "  a # in front is not read. --lighter and --darker give a shade in calibrated RGB.\n",
    runColor,
});

}  // namespace
}  // namespace zrkeel::cli
