// zrkeel screens: a thumbnail of an arrangement of screens, one marked.
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "PixelLimits.h"
#include "zrkeel/ScreenConfigurationImage.h"

namespace zrkeel::cli {
namespace {

// "X,Y,W,H", for example -1280,0,1280,1024.
CGRect parseFrame(const std::string& text) { return parseRect(text, "frame", "0,0,1920,1080"); }

// %g keeps six significant digits and drops trailing zeros, so 192.0 gives 192 and 102.4 stays
// 102.4. Large values turn to exponent form, which keeps the text well within the buffer.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Draws the frames through ScreenConfigurationImage, then prints where each one lies in the
// picture. The printed places are worked out here after the write, with that class's own scaling
// method rather than a second copy of its factor.
int runScreens(const Arguments& args) {
  Options o(args, {"output", "mark", "highlight", "fill", "border", "highlight-color"}, {});
  std::string output = o.required("output");
  if (o.positional().empty()) throw UsageError("give at least one screen frame X,Y,W,H");
  std::vector<CGRect> frames;
  // The same rectangles in the same order as frames: boxed here for the library call, plain there
  // for picking the marked one and for the arithmetic at the end.
  std::vector<std::shared_ptr<NSValue>> values;
  for (const auto& text : o.positional()) {
    frames.push_back(parseFrame(text));
    values.push_back(NSValue::valueWithRect(frames.back()));
  }
  if (o.has("mark") && o.has("highlight")) throw UsageError("give at most one of --mark and --highlight");
  // The default mark when neither option is given. Reading the first element is allowed because an
  // empty list of positionals was refused above.
  CGRect highlight = frames[0];
  if (auto mark = o.value("mark")) {
    std::uint64_t n = parseUnsigned(*mark, "screen number");
    // Screen numbers start at 1. Refusing 0 here keeps n - 1 from wrapping round in the unsigned
    // type; with three frames 1 to 3 pass, and 3 picks frames[2].
    if (n < 1 || n > frames.size()) {
      throw UsageError("bad screen number '" + *mark + "': expected 1 to " + std::to_string(frames.size()));
    }
    highlight = frames[n - 1];
  } else if (auto rect = o.value("highlight")) {
    highlight = parseFrame(*rect);
  }
  auto fill = parseColor(o.value("fill").value_or("D8DEE6"));
  auto border = parseColor(o.value("border").value_or("5A6270"));
  auto highlightColor = parseColor(o.value("highlight-color").value_or("2F7CF6"));

  auto image = ScreenConfigurationImage::imageForScreenFrames(values, highlight, fill, border, highlightColor);
  CGSize size = image->size();
  // Written as negated comparisons so that a NaN size is refused too; width < 1 would be false for
  // NaN and let it through.
  if (!(size.width >= 1) || !(size.height >= 1)) {
    throw std::runtime_error("the arrangement is too small to draw: " + number(size.width) + " x " +
                             number(size.height) + " points");
  }
  requireDrawableSize(size, 1.0, "the arrangement's picture");
  if (!image->hasBacking()) throw std::runtime_error("the arrangement is too large to draw");
  writePNG(*image, output);

  CGRect all = CGRectZero;
  for (CGRect f : frames) all = CGRectUnion(all, f);
  CGRect scaled = ScreenConfigurationImage::screenConfigurationScaleRect(all);
  std::printf("picture: %gx%g\n", size.width, size.height);
  // Gives a frame's place relative to the lower-left corner of the scaled union. For
  // -1280,0,1280,1024 and 0,0,1920,1080 at one tenth the union starts at x = -128, so the second
  // frame is placed at 0 - (-128) = 128 and prints as 128,0,192,108.
  auto place = [&](CGRect f) {
    CGRect r = ScreenConfigurationImage::screenConfigurationScaleRect(f);
    return number(r.origin.x - scaled.origin.x) + "," + number(r.origin.y - scaled.origin.y) + "," +
           number(r.size.width) + "," + number(r.size.height);
  };
  for (size_t i = 0; i < frames.size(); ++i) std::printf("screen %zu: %s\n", i + 1, place(frames[i]).c_str());
  // A rectangle from --highlight is not part of the union, so its place can come out negative or
  // beyond the picture's size.
  std::printf("highlight: %s\nscreens: %s\n", place(highlight).c_str(), output.c_str());
  return 0;
}

const CommandRegistration registration({
    "screens",
    "draw a thumbnail of screen frames at one tenth of their size, one marked",
    "  zrkeel screens X,Y,W,H [X,Y,W,H ...] -o OUT.png [--mark N | --highlight X,Y,W,H]\n"
    "                 [--fill COLOUR] [--border COLOUR] [--highlight-color COLOUR]\n\n"
    "  Frames have their origin at the lower left, y upwards. --mark N marks the Nth frame\n"
    "  (the first by default); --highlight marks any rectangle. Colours are RRGGBB or\n"
    "  RRGGBBAA; borders replace what lies below, their transparency included.\n",
    runScreens,
});

}  // namespace
}  // namespace zrkeel::cli
