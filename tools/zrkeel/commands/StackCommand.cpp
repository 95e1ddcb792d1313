// zrkeel stack: a pile of shifted copies of a PNG.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "zrkeel/StackedImage.h"

namespace zrkeel::cli {
namespace {

NSInteger parseCount(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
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
  std::string output = o.required("output");
  NSInteger count = parseCount(o.required("count"));
  int forms = o.has("offset") + o.has("offset-factor") + o.has("offsets") + o.has("offset-factors");
  if (forms != 1) throw UsageError("give exactly one of --offset, --offset-factor, --offsets and --offset-factors");

  const std::string& input = o.positional()[0];
  auto image = readPNG(input);

  std::shared_ptr<NSImage> stacked;
  if (auto offset = o.value("offset")) {
    stacked = StackedImage::stackedImageWithImageOffset(image, parseNumber(*offset, "offset"), count);
  } else if (auto factor = o.value("offset-factor")) {
    stacked = StackedImage::stackedImageWithImageOffsetFactor(image, parseNumber(*factor, "offset factor"), count);
  } else if (auto offsets = o.value("offsets")) {
    auto [dx, dy] = parsePair(*offsets, "offsets");
    stacked = StackedImage::stackedImageWithImageHorizontalOffset(image, dx, dy, count);
  } else {
    auto [fx, fy] = parsePair(*o.value("offset-factors"), "offset factors");
    stacked = StackedImage::stackedImageWithImageHorizontalOffsetFactor(image, fx, fy, count);
  }
  if (!stacked) {
    throw std::runtime_error("no image: more copies than can be drawn (at most " +
                             std::to_string(StackedImage::kMaximumStackCount) + ", of at most " +
                             std::to_string(static_cast<long long>(StackedImage::kMaximumStackArea)) +
                             " square points or pixels together)");
  }
  CGSize s = stacked->size();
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
