// zrkeel color: a colour from a hex value, bytes or a hex text, optionally shaded.
#include <cstdio>
#include <iostream>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "PixelLimits.h"
#include "zrkeel/platform/appkit/NSColorSpace.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ColorShading.h"
#include "zrkeel/ImageCompositing.h"

namespace zrkeel::cli {
namespace {

std::vector<std::uint64_t> parseBytes(const std::string& text) {
  std::vector<std::uint64_t> bytes;
  for (const auto& part : splitList(text)) bytes.push_back(parseUnsigned(part, "byte"));
  if (bytes.size() != 3) throw UsageError("bad bytes '" + text + "': expected R,G,B, for example 255,128,0");
  return bytes;
}

// The space under the name --space gives it.
std::string spaceName(const NSColorSpace& space) {
  if (space.profile() == NSColorSpace::Profile::CalibratedRGB) return "calibrated RGB";
  return space.localizedName();
}

std::shared_ptr<NSColor> colorFromOptions(const Options& o) {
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
  double alpha = o.has("alpha") ? parseNumber(*o.value("alpha"), "alpha") : 1.0;

  if (auto hex = o.value("hex")) {
    std::uint64_t v = parseHex(*hex, "hex value");
    if (adobe) return bgr ? ColorRef::colorWithAdobeHexBGR(v, alpha) : ColorRef::colorWithAdobeHexRGB(v, alpha);
    return bgr ? ColorRef::colorWithHexBGR(v, alpha) : ColorRef::colorWithHexRGB(v, alpha);
  }
  if (auto bytes = o.value("bytes")) {
    auto b = parseBytes(*bytes);
    if (adobe) return ColorRef::colorWithAdobeRedByte(b[0], b[1], b[2], alpha);
    return ColorRef::colorWithCalibratedRedByte(b[0], b[1], b[2], alpha);
  }
  if (adobe) throw UsageError("a colour from a text is always calibrated RGB; drop --space adobe");
  if (o.has("alpha")) throw UsageError("a colour from a text is always opaque; drop --alpha");
  std::string text = *o.value("text");
  return bgr ? ColorRef::colorWithHexBGRString(text) : ColorRef::colorWithHexRGBString(text);
}

int runColor(const Arguments& args) {
  Options o(args, {"hex", "bytes", "text", "order", "space", "alpha", "output", "size"},
            {"lighter", "darker"});
  if (!o.positional().empty()) throw UsageError("unexpected argument '" + o.positional()[0] + "'");
  if (o.has("lighter") && o.has("darker")) throw UsageError("give at most one of --lighter and --darker");
  // Every argument is checked before anything is printed.
  auto output = o.value("output");
  if (o.has("size") && !output) throw UsageError("--size needs -o FILE.png");
  CGSize size = o.has("size") ? parseSize(*o.value("size")) : CGSize{64, 64};
  requireDrawableSize(size, 1.0, "the swatch");
  auto color = colorFromOptions(o);
  if (o.has("lighter")) color = ColorShading::lighterColorForColor(color);
  if (o.has("darker")) color = ColorShading::darkerColorForColor(color);

  std::shared_ptr<NSImage> swatch;
  if (output) {
    swatch = ImageCompositing::imageWithColor(color, size);
    writePNG(*swatch, *output);
  }

  CGFloat h = 0, s = 0, b = 0, a = 0;
  color->getHue(&h, &s, &b, &a);
  std::printf("space: %s\n", spaceName(*color->colorSpace()).c_str());
  std::printf("red: %.6g\ngreen: %.6g\nblue: %.6g\nalpha: %.6g\n", color->redComponent(),
              color->greenComponent(), color->blueComponent(), color->alphaComponent());
  std::printf("hue: %.6g\nsaturation: %.6g\nbrightness: %.6g\n", h, s, b);

  if (swatch) {
    auto pixel = swatch->pixelAtPoint({0, 0});
    if (pixel) std::printf("drawn: #%02X%02X%02X alpha %u\n", pixel->red, pixel->green, pixel->blue, pixel->alpha);
    std::printf("swatch: %s\n", output->c_str());
  }
  return 0;
}

const CommandRegistration registration({
    "color",
    "make a colour from a hex value, bytes or a hex text, print it, draw a swatch",
    "  zrkeel color --hex VALUE [--order rgb|bgr] [--space calibrated|adobe] [--alpha A]\n"
    "  zrkeel color --bytes R,G,B [--space calibrated|adobe] [--alpha A]\n"
    "  zrkeel color --text TEXT [--order rgb|bgr]\n"
    "  each form also takes [--lighter | --darker] [-o SWATCH.png [--size WxH]]\n\n"
    "  --hex is hexadecimal, with or without 0x or # (3366CC, 0x3366CC, #3366CC).\n"
    "  --order bgr (the default) reads 0xRRGGBB as written; --order rgb reads 0xBBGGRR.\n",
    runColor,
});

}  // namespace
}  // namespace zrkeel::cli
