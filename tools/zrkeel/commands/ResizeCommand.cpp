// zrkeel resize: a resized copy of a PNG.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "Command.h"
#include "ImageFiles.h"
#include "InputImages.h"
#include "Options.h"
#include "PixelLimits.h"
#include "zrkeel/ImageResizing.h"

namespace zrkeel::cli {
namespace {

// Reads one PNG, resizes it in one of four ways and writes the result, printing its size in points
// and in pixels. runResize settles that the options fit together before it resizes; then the
// branch for the chosen form parses its value, through positive() where a single number must be
// above zero, and calls the matching ImageResizing method. Whichever branch ran, the same two
// tests for a missing or unbacked image stand before the write.
double positive(const std::string& text, const std::string& what) {
  double v = parseNumber(text, what);
  if (v <= 0) throw UsageError("bad " + what + " '" + text + "': must be positive");
  return v;
}

int runResize(const Arguments& args) {
  Options o(args, {"output", "size", "max-side", "square", "factor", "scale", "rect"}, {});
  if (o.positional().size() != 1) throw UsageError("give one input PNG");
  auto image = InputImages(o, 0, {}).input();
  std::string output = o.required("output");
  // Each has() counts as 0 or 1, so --size with --factor gives 2 and no form at all gives 0; both
  // are refused. The last branch below relies on this, as it reads --factor without testing for
  // it.
  int forms = o.has("size") + o.has("max-side") + o.has("square") + o.has("factor");
  if (forms != 1) throw UsageError("give exactly one of --size, --max-side, --square and --factor");
  if ((o.has("scale") || o.has("rect")) && !o.has("size")) throw UsageError("--scale and --rect go with --size");
  // Together with the line above, --rect needs both --size and --scale: with --max-side it is
  // already refused there, with --size alone it is refused here.
  if (o.has("rect") && !o.has("scale")) throw UsageError("--rect needs --scale");


  std::shared_ptr<NSImage> resized;
  if (auto size = o.value("size")) {
    CGSize target = parseSize(*size);
    if (auto scale = o.value("scale")) {
      CGRect rect = o.has("rect") ? parseRect(*o.value("rect"), "rectangle", "50,0,200,200") : NSZeroRect;
      const double k = positive(*scale, "scale");
      // The scale goes into the limit check because the result has W*K x H*K pixels: 200x100 at
      // scale 2 makes 400x200. The plain form below is checked at scale 1.
      requireDrawableSize(target, k, "the resized image");
      resized = ImageResizing::imageResizedToSize(image, target, rect, k);
    } else {
      requireDrawableSize(target, 1.0, "the resized image");
      resized = ImageResizing::imageResizedToSize(image, target);
    }
  } else if (auto side = o.value("max-side")) {
    resized = ImageResizing::imageResizedToMaxSidelength(image, positive(*side, "side length"));
  } else if (auto square = o.value("square")) {
    resized = ImageResizing::squaredImageResizedToMaxSidelength(image, positive(*square, "side length"));
  } else {
    const double factor = positive(*o.value("factor"), "factor");
    const CGSize own = image->size();
    // The factor applies to the size in points, not to the pixel counts: an image of 64x48 points
    // at 1.5 is checked as 96x72.
    requireDrawableSize({own.width * factor, own.height * factor}, 1.0, "the resized image");
    resized = ImageResizing::imageResizedByScalingFactor(image, factor);
  }
  // Null has to be ruled out first, since the next line calls hasBacking() through the pointer.
  if (!resized) throw std::runtime_error("no image: the size gives no pixels or more than can be made");
  if (!resized->hasBacking()) throw std::runtime_error("no image: the size is too large for pixels");
  writePNG(*resized, output);
  CGSize s = resized->size();
  std::printf("size: %gx%g points\npixels: %lldx%lld\nresized: %s\n", s.width, s.height,
              static_cast<long long>(resized->pixelsWide()), static_cast<long long>(resized->pixelsHigh()),
              output.c_str());
  return 0;
}

const CommandRegistration registration({
    "resize",
    "resize a PNG to a size, a maximum side, a square, a factor or an exact pixel count",
    "  zrkeel resize IN.png -o OUT.png --size WxH                  redrawn at the size\n"
    "  zrkeel resize IN.png -o OUT.png --size WxH --scale K [--rect X,Y,W,H]\n"
    "                                   W*K x H*K pixels (truncated); --rect picks the source part\n"
    "  zrkeel resize IN.png -o OUT.png --max-side M                longer side M, aspect kept\n"
    "  zrkeel resize IN.png -o OUT.png --square M                  centred square, at most M\n"
    "  zrkeel resize IN.png -o OUT.png --factor F                  the size times F\n",
    runResize,
});

}  // namespace
}  // namespace zrkeel::cli
