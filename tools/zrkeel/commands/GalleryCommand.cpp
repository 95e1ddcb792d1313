// zrkeel gallery: one PNG with a labelled sample of every family.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "gallery/Gallery.h"
#include "platform/appkit/NSGraphics.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ImageCompositing.h"

namespace zrkeel::cli {
namespace {

constexpr CGFloat kCell = 160;     // square picture area of a tile
constexpr CGFloat kLabel = 28;     // label band under the picture
constexpr CGFloat kGap = 12;
constexpr int kColumns = 5;

CGRect fitted(CGSize size, CGRect box) {
  if (!(size.width > 0) || !(size.height > 0)) return {box.origin, {0, 0}};
  CGFloat scale = std::min({box.size.width / size.width, box.size.height / size.height, 2.0});
  CGSize s{size.width * scale, size.height * scale};
  return {{box.origin.x + (box.size.width - s.width) / 2, box.origin.y + (box.size.height - s.height) / 2}, s};
}

int runGallery(const Arguments& args) {
  Options o(args, {"output"}, {});
  if (!o.positional().empty()) throw UsageError("unexpected argument '" + o.positional()[0] + "'");
  std::string output = o.value("output").value_or("zrkeel-gallery.png");

  const auto& tiles = galleryTiles();
  int count = static_cast<int>(tiles.size());
  int rows = (count + kColumns - 1) / kColumns;
  CGSize size{kGap + kColumns * (kCell + kGap), kGap + rows * (kCell + kLabel + kGap)};

  auto canvas = ImageCompositing::imageWithColor(ColorRef::colorWithHexBGR(0xF4F4F4), size);
  canvas->lockFocus();
  for (int i = 0; i < count; ++i) {
    int row = i / kColumns, column = i % kColumns;
    CGFloat x = kGap + column * (kCell + kGap);
    CGFloat top = size.height - kGap - row * (kCell + kLabel + kGap);
    CGRect picture{{x, top - kCell}, {kCell, kCell}};
    CGRect label{{x, top - kCell - kLabel}, {kCell, kLabel}};
    // A checkerboard shows what is transparent.
    for (int cy = 0; cy < 8; ++cy) {
      for (int cx = 0; cx < 8; ++cx) {
        ((cx + cy) % 2 ? ColorRef::colorWithHexBGR(0xDDDDDD) : ColorRef::colorWithHexBGR(0xFFFFFF))->set();
        NSRectFill({{x + cx * kCell / 8, picture.origin.y + cy * kCell / 8}, {kCell / 8, kCell / 8}});
      }
    }
    auto image = tiles[i].draw();
    if (image) {
      image->drawInRect(fitted(image->size(), picture), NSZeroRect, NSCompositingOperationSourceOver,
                        1.0, true, nullptr);
    }
    drawGalleryLabel(tiles[i].label, label);
  }
  canvas->unlockFocus();
  writePNG(*canvas, output);
  std::printf("%s\n", std::filesystem::absolute(output).c_str());
  return 0;
}

const CommandRegistration registration({
    "gallery",
    "draw a labelled sample of every family into one PNG and print its path",
    "  zrkeel gallery [-o FILE.png]   (default: zrkeel-gallery.png)\n",
    runGallery,
});

}  // namespace
}  // namespace zrkeel::cli
