// zrkeel avatar: an initials avatar as a PNG.
#include <cstdio>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "PixelLimits.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/Initials.h"
#include "zrkeel/InitialsAvatar.h"

namespace zrkeel::cli {
namespace {

// Fewer than two colours and a null from initWithColors meet in the same check, so a one-colour
// list such as 3366CC gets the same usage error as a list the gradient class refuses. A caller
// therefore never receives null.
std::shared_ptr<NSGradient> parseGradient(const std::string& text) {
  std::vector<std::shared_ptr<NSColor>> colors;
  for (const auto& part : splitList(text)) colors.push_back(ColorRef::colorWithHexBGR(parseHexColor(part)));
  auto gradient = colors.size() >= 2 ? NSGradient::initWithColors(colors) : nullptr;
  if (!gradient) throw UsageError("bad gradient '" + text + "': expected two or more colours, for example 3366CC,CC6633");
  return gradient;
}

int runAvatar(const Arguments& args) {
  Options o(args, {"text", "initials", "color", "gradient", "size", "output"}, {});
  if (!o.positional().empty()) throw UsageError("unexpected argument '" + o.positional()[0] + "'");
  // The two sides are equal when both options are given and when neither is, so this one test
  // refuses both cases.
  if (o.has("text") == o.has("initials")) throw UsageError("give exactly one of --text and --initials");
  CGSize size = parseSize(o.required("size"));
  requireDrawableSize(size, 1.0, "the avatar");
  std::string output = o.required("output");

  std::shared_ptr<NSImage> avatar;
  // Holding the lines back until writePNG has returned means that a failure there, thrown as an
  // exception, leaves no report of an avatar on standard output.
  std::string report;  // printed once the file is written
  if (auto given = o.value("initials")) {
    if (o.has("gradient")) throw UsageError("--gradient goes with --text; --initials takes --color");
    auto color = ColorRef::colorWithHexBGR(parseHexColor(o.required("color")));
    avatar = InitialsAvatar::imageWithInitials(*given, size, color);
    report = "initials: " + *given + "\n";
  } else {
    if (o.has("color")) throw UsageError("--color goes with --initials; --text takes --gradient or nothing");
    // The value is present here: the check above left exactly one of the two options, and
    // --initials was not it.
    std::string text = *o.value("text");
    // The drawing calls below take the whole text, so the initials are worked out here separately,
    // for the gradient location and the report.
    std::string initials = Initials::initials(text);
    if (auto gradient = o.value("gradient")) {
      avatar = InitialsAvatar::imageWithInitialsFromText(text, parseGradient(*gradient), size);
      char location[64];
      std::snprintf(location, sizeof location, "gradient location: %.2f\n",
                    InitialsAvatar::gradientLocationForInitials(initials));
      report = location;
    } else {
      avatar = InitialsAvatar::imageWithInitialsFromText(text, size);
    }
    // Appending matters: with a gradient, report already holds the location line, which must stay
    // in front of the initials.
    report += "initials: " + initials + "\n";
  }
  writePNG(*avatar, output);
  std::fputs(report.c_str(), stdout);
  std::printf("name: %s\navatar: %s\n", avatar->name().value_or("").c_str(), output.c_str());
  return 0;
}

const CommandRegistration registration({
    "avatar",
    "draw an initials avatar (white letters on a solid background) into a PNG",
    "  zrkeel avatar --text NAME [--gradient HEX,HEX[,...]] --size WxH -o FILE.png\n"
    "  zrkeel avatar --initials AB --color HEX --size WxH -o FILE.png\n\n"
    "  --text takes the initials of the name, on dark grey or on a colour of the\n"
    "  gradient chosen by the initials; --initials draws the letters as given.\n"
    "  Colours are written 0xRRGGBB, #RRGGBB or RRGGBB.\n",
    runAvatar,
});

}  // namespace
}  // namespace zrkeel::cli
