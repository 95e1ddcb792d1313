// zrkeel flip: a mirrored copy of a PNG.
#include <cstdio>
#include <stdexcept>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "zrkeel/ImageResizing.h"

namespace zrkeel::cli {
namespace {

int runFlip(const Arguments& args) {
  Options o(args, {"output"}, {"horizontally", "vertically"});
  if (o.positional().size() != 1) throw UsageError("give one input PNG");
  std::string output = o.required("output");
  bool horizontally = o.has("horizontally"), vertically = o.has("vertically");
  if (!horizontally && !vertically) throw UsageError("give --horizontally, --vertically or both");
  const std::string& input = o.positional()[0];
  auto image = readPNG(input);
  auto flipped = ImageResizing::imageByFlippingWithHorizontally(image, horizontally, vertically);
  writePNG(*flipped, output);
  std::printf("flipped: %s\n", output.c_str());
  return 0;
}

const CommandRegistration registration({
    "flip",
    "mirror a PNG top to bottom, left to right, or both",
    "  zrkeel flip IN.png -o OUT.png [--horizontally] [--vertically]\n\n"
    "  --horizontally mirrors about the horizontal axis (top and bottom swap),\n"
    "  --vertically about the vertical axis (left and right swap); both turn it by 180 degrees.\n",
    runFlip,
});

}  // namespace
}  // namespace zrkeel::cli
