// zrkeel compose: the basic image compositions on PNG files and colours.
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "Command.h"
#include "ImageFiles.h"
#include "InputImages.h"
#include "Options.h"
#include "PixelLimits.h"
#include "zrkeel/ImageCompositing.h"

namespace zrkeel::cli {
namespace {

using namespace ImageCompositing;

// One composition: the options it takes beside -o, those among them that name PNG
// files, and how it makes its image from them.
struct Composition {
  // These names serve twice in runCompose: joined over the whole table they tell Options which
  // options take a value, and for the chosen composition they are the ones allowed.
  std::set<std::string> valued;
  // The table holds 0 or 1. runCompose relies on that, as it passes on position 1 alone and its
  // message speaks of one input.
  std::size_t inputs;  // PNG files before the options: the receiver (or the image)
  // Each name here must also be in valued, or runCompose would refuse the option before its image
  // could be used.
  std::vector<std::string> images;
  // Called after runCompose has checked the options and the number of inputs; a missing option is
  // left to the function itself to refuse.
  std::function<std::shared_ptr<NSImage>(const Options&, const InputImages&)> compose;
};

// Takes the unnamed InputImages to fit the signature shared by the table. The size is checked
// before the image is made from it.
std::shared_ptr<NSImage> swatch(const Options& o, const InputImages&) {
  CGSize size = parseSize(o.required("size"));
  requireDrawableSize(size, 1.0, "the swatch");
  return imageWithColor(parseColor(o.required("color")), size);
}

std::shared_ptr<NSImage> border(const Options& o, const InputImages& in) {
  // The default is a text, so a width given and a width left out go through the same parser.
  double width = parseNumber(o.value("width").value_or("1"), "border width");
  return borderedImageWithImage(in.input(), parseColor(o.required("color")), width);
}

std::shared_ptr<NSImage> borderImage(const Options& o, const InputImages& in) {
  auto frame = in.option("frame");
  if (!frame) throw UsageError("missing option --frame");
  CGPoint at = o.has("at") ? parsePoint(*o.value("at"), "point") : CGPointZero;
  // The mask is optional and picks the overload; the frame and the point are passed in both cases.
  if (auto mask = in.option("mask")) return imageWithBorderImage(in.input(), frame, mask, at);
  return imageWithBorderImage(in.input(), frame, at);
}

// The composition with the image that the option names, which it cannot do without.
std::shared_ptr<NSImage> requiredImage(const InputImages& in, const std::string& option) {
  // A null image means that the option was not given, and it becomes a usage error here so the
  // callers can pass the result straight on.
  auto image = in.option(option);
  if (!image) throw UsageError("missing option --" + option);
  return image;
}

std::shared_ptr<NSImage> mask(const Options&, const InputImages& in) {
  return imageWithImageMask(in.input(), requiredImage(in, "mask"));
}

std::shared_ptr<NSImage> background(const Options&, const InputImages& in) {
  // The order of the arguments matters: IN is the picture on top and comes first, the background
  // second.
  return imageWithImage(in.input(), requiredImage(in, "background"));
}

std::shared_ptr<NSImage> circle(const Options& o, const InputImages& in) {
  // Without --rect an image of 40x30 gives the rectangle 0,0,40,30, so the ellipse touches all
  // four edges.
  CGRect rect = o.has("rect") ? parseRect(*o.value("rect"), "rectangle", "8,8,32,32")
                              : CGRect{CGPointZero, in.input()->size()};
  return imageWithColoredCircle(in.input(), parseColor(o.required("color")), rect);
}

std::shared_ptr<NSImage> overlay(const Options&, const InputImages& in) {
  return imageWithOverlayImage(in.input(), requiredImage(in, "overlay"));
}

// Built on the first call and kept until the program ends, so runCompose can hold a reference to
// an entry. The map sorts by name, which is the order names() lists them in.
const std::map<std::string, Composition>& compositions() {
  // The fields of a row are the options, the number of input PNGs, the options that name PNGs, and
  // the function. A new row needs nothing more to be parsed, checked and listed in the error
  // messages.
  static const std::map<std::string, Composition> all{
      {"swatch", {{"color", "size"}, 0, {}, swatch}},
      {"border", {{"color", "width"}, 1, {}, border}},
      {"border-image", {{"frame", "mask", "at"}, 1, {"frame", "mask"}, borderImage}},
      {"mask", {{"mask"}, 1, {"mask"}, mask}},
      {"background", {{"background"}, 1, {"background"}, background}},
      {"circle", {{"color", "rect"}, 1, {}, circle}},
      {"overlay", {{"overlay"}, 1, {"overlay"}, overlay}},
  };
  return all;
}

// isLockable of a PNG, or of an image of a given size (which may be below one point),
// and whether such an image has pixels at all.
int runLockable(const Options& o) {
  CGSize size;
  if (auto given = o.value("size")) {
    // Position 0 is the word lockable itself, so one positional means that no PNG was given beside
    // --size.
    if (o.positional().size() != 1) throw UsageError("give a PNG or --size, not both");
    // Any size, even one below a point or negative: the question is only about the size.
    auto x = given->find('x');
    if (x == std::string::npos) throw UsageError("bad size '" + *given + "': expected WxH, for example 0.5x100");
    // Splits at the first x: 0.5x100 gives width 0.5 and height 100.
    size = {parseNumber(given->substr(0, x), "width"), parseNumber(given->substr(x + 1), "height")};
  } else {
    if (o.positional().size() != 2) throw UsageError("give one PNG, or --size WxH");
    size = InputImages(o, 1, {}).input()->size();
  }
  // A new image of that size is asked, even when a PNG was given; the PNG supplies its size and
  // nothing else.
  auto image = std::make_shared<NSImage>(size);
  std::printf("size: %gx%g\nlockable: %s\n", size.width, size.height, isLockable(image) ? "yes" : "no");
  // The answer is about the size alone: beyond the drawing limits an image has no
  // pixels, so drawing into it draws nothing even where it is lockable.
  const double wide = std::ceil(size.width), high = std::ceil(size.height);
  if (auto limit = exceededDrawingLimit(wide, high)) {
    std::printf("pixels: none (such an image has no pixels: %.0f x %.0f is %s)\n", wide, high, limit->c_str());
  }
  return 0;
}

std::string names() {
  std::string text;
  for (const auto& [name, composition] : compositions()) text += name + ", ";
  // Every table name ends in a comma and a space, so lockable closes the list. It is added by hand
  // because it makes no image and has no row in the table.
  return text + "lockable";
}

// Parses with the options of all compositions together, then narrows them to the chosen one,
// because its name is known only after parsing.
int runCompose(const Arguments& args) {
  // output belongs to no row, and size is named here for lockable, which has no row either.
  std::set<std::string> valued{"output", "size"};
  for (const auto& [name, composition] : compositions()) valued.insert(composition.valued.begin(), composition.valued.end());
  Options o(args, valued, {});
  if (o.positional().empty()) throw UsageError("give one of " + names());
  const std::string& what = o.positional()[0];
  // Refuses an option that another composition takes but this one does not: --width with mask is
  // an error and is not silently dropped.
  auto only = [&](const std::set<std::string>& allowed) {
    for (const auto& name : valued) {
      if (o.has(name) && !allowed.count(name)) {
        throw UsageError("option --" + name + " does not apply to '" + what + "'");
      }
    }
  };
  // Must come before the lookup, which would call lockable unknown. It writes no file, so output
  // is not among its options.
  if (what == "lockable") {
    only({"size"});
    return runLockable(o);
  }
  auto found = compositions().find(what);
  if (found == compositions().end()) throw UsageError("unknown composition '" + what + "': expected " + names());
  const Composition& composition = found->second;
  // A copy, since the table is constant and output has to be added for this run.
  std::set<std::string> allowed = composition.valued;
  allowed.insert("output");
  only(allowed);
  // The added 1 is the composition's name: swatch needs one positional, the other rows two.
  if (o.positional().size() != composition.inputs + 1) {
    throw UsageError(composition.inputs ? "give one input PNG" : "'" + what + "' takes no input PNG");
  }
  // Position 1 is the PNG after the composition's name; swatch passes no position because it has
  // no input.
  InputImages inputs(o, composition.inputs ? std::optional<std::size_t>(1) : std::nullopt, composition.images);
  // Asked for before composing, so a missing -o is refused before any drawing is done.
  std::string output = o.required("output");
  auto image = composition.compose(o, inputs);
  writePNG(*image, output);
  // The size of the result, which may differ from the input's: mask, for one, takes the size of
  // MASK.
  CGSize s = image->size();
  std::printf("size: %gx%g\ncomposed: %s\n", s.width, s.height, output.c_str());
  return 0;
}

// The usage text is written by hand, so a new row in compositions() also needs its line here.
const CommandRegistration registration({
    "compose",
    "compose PNGs: borders, border images, masks, backgrounds, circles, overlays",
    "  zrkeel compose swatch --color COLOUR --size WxH -o OUT.png\n"
    "  zrkeel compose border IN.png --color COLOUR [--width B] -o OUT.png\n"
    "  zrkeel compose border-image IN.png --frame FRAME.png [--mask MASK.png] [--at X,Y] -o OUT.png\n"
    "  zrkeel compose mask IN.png --mask MASK.png -o OUT.png\n"
    "  zrkeel compose background IN.png --background BACK.png -o OUT.png\n"
    "  zrkeel compose circle IN.png --color COLOUR [--rect X,Y,W,H] -o OUT.png\n"
    "  zrkeel compose overlay IN.png --overlay TOP.png -o OUT.png\n"
    "  zrkeel compose lockable IN.png | --size WxH\n\n"
    "  border strokes a band B wide (1 by default) inside the edges. border-image draws IN at\n"
    "  X,Y (0,0 by default) under FRAME, at FRAME's size; with --mask, IN is masked first.\n"
    "  mask keeps IN where MASK is opaque (source in), at MASK's size; background lays IN over\n"
    "  BACK, at BACK's size. circle fills the ellipse in the rectangle (all of IN by default)\n"
    "  and outlines it in a darker shade. overlay stretches IN to TOP's size and lays TOP over\n"
    "  it. lockable says whether an image of that size can be drawn into (and, beyond the\n"
    "  drawing limits, that such an image has no pixels). Colours are RRGGBB or\n"
    "  RRGGBBAA, with or without 0x or #; points have their origin at the lower left.\n",
    runCompose,
});

}  // namespace
}  // namespace zrkeel::cli
