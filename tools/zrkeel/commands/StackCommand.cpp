// zrkeel stack: a pile of shifted copies of a PNG.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "Command.h"
#include "ImageFiles.h"
#include "InputImages.h"
#include "Options.h"
#include "PixelLimits.h"
#include "zrkeel/StackedImage.h"

namespace zrkeel::cli {
namespace {

// Reads one PNG and piles up shifted copies of it, with the step given in one of four ways.
// runStack first turns whichever form was used into a step dx, dy in points and checks the limits
// with it; only then does a second chain of branches call the StackedImage method for that form.
// The two chains must test the options alike and read them alike, or the size checked would not
// belong to the stack that is drawn.
NSInteger parseCount(const std::string& text) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would make a good number look too large.
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // end stops at the first character not taken: for 12x it points at the x, and for text without
  // digits at the start. Empty text needs its own test, because end then points at the terminator
  // just as it does after a good number.
  if (text.empty() || *end != '\0' || errno == ERANGE) {
    throw UsageError("bad count '" + text + "': expected a whole number");
  }
  if (v < 1) throw UsageError("bad count '" + text + "': must be at least 1");
  return v;
}

// "A,B", for example 6,3.
std::pair<double, double> parsePair(const std::string& text, const std::string& what) {
  auto v = parseNumbers(text, 2, what, "6,3");
  return {v[0], v[1]};
}

int runStack(const Arguments& args) {
  Options o(args, {"output", "count", "offset", "offset-factor", "offsets", "offset-factors"}, {});
  if (o.positional().size() != 1) throw UsageError("give one input PNG");
  auto image = InputImages(o, 0, {}).input();
  std::string output = o.required("output");
  NSInteger count = parseCount(o.required("count"));
  int forms = o.has("offset") + o.has("offset-factor") + o.has("offsets") + o.has("offset-factors");
  // With exactly one form left, the last branch of both chains below can read --offset-factors
  // without testing for it.
  if (forms != 1) throw UsageError("give exactly one of --offset, --offset-factor, --offsets and --offset-factors");

  const CGSize source = image->size();
  // The steps, to tell a stack the limits refuse from one that is merely empty.
  CGFloat dx = 0, dy = 0;
  if (auto offset = o.value("offset")) {
    dx = dy = parseNumber(*offset, "offset");
  } else if (auto factor = o.value("offset-factor")) {
    // The single factor takes the width for both directions: a picture of 64x48 points at 0.25
    // steps 16 points each way. The pair form takes each step from its own side, so 0.25,0.25
    // gives 16 and 12.
    dx = dy = parseNumber(*factor, "offset factor") * source.width;
  } else if (auto offsets = o.value("offsets")) {
    std::tie(dx, dy) = parsePair(*offsets, "offsets");
  } else {
    auto [fx, fy] = parsePair(*o.value("offset-factors"), "offset factors");
    dx = fx * source.width;
    dy = fy * source.height;
  }
  const auto n = static_cast<CGFloat>(count);
  // The size tested is the picture plus count whole steps: 64x48 with 3 copies at 6,3 is checked
  // as 82x57.
  requireDrawableSize({source.width + n * dx, source.height + n * dy}, 1.0, "the stack");
  // The area limit counts the copies together, however much they overlap: 10 copies of 64x48 make
  // 30720 square points. The product is taken in floating point, where a huge count does not
  // overflow as it could in integers.
  if (count > StackedImage::kMaximumStackCount || n * source.width * source.height > StackedImage::kMaximumStackArea) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%lld copies of %g x %g points are more than a stack draws (at most %lld copies, %.0f "
                  "square points in all)",
                  static_cast<long long>(count), source.width, source.height,
                  static_cast<long long>(StackedImage::kMaximumStackCount), StackedImage::kMaximumStackArea);
    throw std::runtime_error(text);
  }
  std::shared_ptr<NSImage> stacked;
  if (auto offset = o.value("offset")) {
    stacked = StackedImage::stackedImageWithImageOffset(image, parseNumber(*offset, "offset"), count);
  } else if (auto factor = o.value("offset-factor")) {
    // The factor itself is passed, not dx, which already holds the factor times the width.
    stacked = StackedImage::stackedImageWithImageOffsetFactor(image, parseNumber(*factor, "offset factor"), count);
  } else if (auto offsets = o.value("offsets")) {
    // These offsets are plain points, so dx and dy from the first chain can be used as they are.
    stacked = StackedImage::stackedImageWithImageHorizontalOffset(image, dx, dy, count);
  } else {
    auto [fx, fy] = parsePair(*o.value("offset-factors"), "offset factors");
    stacked = StackedImage::stackedImageWithImageHorizontalOffsetFactor(image, fx, fy, count);
  }
  if (!stacked) throw std::runtime_error("no stack: the library gave no image for these arguments");
  CGSize s = stacked->size();
  // The null test above has to come first. The negated comparisons refuse a NaN size as well as
  // one below a point, which negative steps can lead to.
  if (!stacked->hasBacking() || !(s.width >= 1) || !(s.height >= 1)) {
    char text[96];
    std::snprintf(text, sizeof text, "no image: the stack would be %g x %g points", s.width, s.height);
    throw std::runtime_error(text);
  }
  writePNG(*stacked, output);
  std::printf("size: %gx%g\nstacked: %s\n", s.width, s.height, output.c_str());
  return 0;
}

const CommandRegistration registration({
    "stack",
    "pile shifted copies of a PNG, the first copy on top",
    "  zrkeel stack IN.png -o OUT.png --count N --offset D              step D both ways\n"
    "  zrkeel stack IN.png -o OUT.png --count N --offset-factor F       step F x width both ways\n"
    "  zrkeel stack IN.png -o OUT.png --count N --offsets DX,DY\n"
    "  zrkeel stack IN.png -o OUT.png --count N --offset-factors FX,FY  steps FX x width, FY x height\n",
    runStack,
});

}  // namespace
}  // namespace zrkeel::cli
