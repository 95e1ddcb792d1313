// zrkeel font-name: a font's name drawn in that font, as a PNG.
#include <cstdio>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "PixelLimits.h"
#include "zrkeel/platform/appkit/NSFont.h"
#include "zrkeel/FontNameImage.h"

namespace zrkeel::cli {
namespace {

// Draws the name given as the one positional argument into a PNG, then says on standard output
// which font that name led to. Size and output are read and checked before anything is drawn, so a
// bad option ends the run with no picture written. The drawing and the report look the name up
// separately: FontNameImage is handed the name itself, and NSFont is asked again only for the text
// that is printed.
int runFontName(const Arguments& args) {
  Options o(args, {"size", "output"}, {});
  if (o.positional().size() != 1) {
    throw UsageError(o.positional().empty() ? "missing NAME" : "give one NAME; quote a name with spaces");
  }
  const std::string& name = o.positional()[0];
  CGSize size = parseSize(o.required("size"));
  requireDrawableSize(size, 1.0, "the image");
  std::string output = o.required("output");
  auto image = FontNameImage::imageWithFontName(name, size);
  writePNG(*image, output);
  // The 12 points matter only for the lookup, since just the names are printed. A null font is no
  // error: it selects the second message, and the picture is already written by then.
  auto font = NSFont::fontWithName(name, 12.0);
  if (font) {
    std::printf("font: %s (%s)\n", font->familyName().c_str(), font->fontName().c_str());
  } else {
    std::printf("font: not installed, drawn in the system font %s\n",
                NSFont::systemFontOfSize(12.0)->familyName().c_str());
  }
  std::printf("image: %s\n", output.c_str());
  return 0;
}

// Nothing here calls runFontName by name: building this namespace-scope object hands the function
// over together with its command name and help text.
const CommandRegistration registration({
    "font-name",
    "draw a font's name in that font (12 points, black) into a PNG",
    "  zrkeel font-name NAME --size WxH -o FILE.png\n\n"
    "  NAME is a family, full or PostScript name (fc-list shows them); a name that\n"
    "  matches no installed font is drawn in the system font.\n",
    runFontName,
});

}  // namespace
}  // namespace zrkeel::cli
