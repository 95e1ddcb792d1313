// zrkeel flip: a mirrored copy of a PNG.
#include <cstdio>
#include <stdexcept>

#include "Command.h"
#include "ImageFiles.h"
#include "InputImages.h"
#include "Options.h"
#include "zrkeel/ImageResizing.h"

namespace zrkeel::cli {
namespace {

int runFlip(const Arguments& args) {
  // The options say what happens to the picture; the library's own names, which name
  // the axis mirrored about, stay as aliases: horizontally swaps top and bottom.
  Options o(args, {"output"}, {"top-bottom", "left-right", "horizontally", "vertically"});
  if (o.positional().size() != 1) throw UsageError("give one input PNG");
  if (o.has("top-bottom") && o.has("horizontally")) throw UsageError("--horizontally is --top-bottom: give one of them");
  if (o.has("left-right") && o.has("vertically")) throw UsageError("--vertically is --left-right: give one of them");
  auto image = InputImages(o, 0, {}).input();
  std::string output = o.required("output");
  const bool topBottom = o.has("top-bottom") || o.has("horizontally");
  const bool leftRight = o.has("left-right") || o.has("vertically");
  if (!topBottom && !leftRight) throw UsageError("give --left-right, --top-bottom or both");
  auto flipped = ImageResizing::imageByFlippingWithHorizontally(image, topBottom, leftRight);
  writePNG(*flipped, output);
  std::printf("flipped: %s\n", output.c_str());
  return 0;
}

const CommandRegistration registration({
    "flip",
    "mirror a PNG left to right, top to bottom, or both",
    "  zrkeel flip IN.png -o OUT.png [--left-right] [--top-bottom]\n\n"
    "  --left-right swaps left and right, --top-bottom swaps top and bottom; both turn the\n"
    "  picture by 180 degrees. The library's names are taken too: --vertically (mirrored\n"
    "  about the vertical axis) is --left-right, --horizontally (about the horizontal axis)\n"
    "  is --top-bottom.\n",
    runFlip,
});

}  // namespace
}  // namespace zrkeel::cli
