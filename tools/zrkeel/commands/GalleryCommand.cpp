// zrkeel gallery: one PNG with a labelled sample of every family.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "gallery/Gallery.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ImageCompositing.h"

namespace zrkeel::cli {
namespace {

constexpr CGFloat kColumn = 160;   // width of a column; wider results span more columns
constexpr CGFloat kMaximumHeight = 220;  // taller results are scaled down
constexpr CGFloat kMinimumHeight = 40;   // the picture band of a row of small results
constexpr CGFloat kCaption = 34;   // two caption lines under the picture
constexpr CGFloat kHeading = 26;   // the family's name above its first row
constexpr CGFloat kGap = 12;
constexpr CGFloat kChecker = 8;    // side of a checkerboard square, in pixels
constexpr int kColumns = 6;
constexpr CGFloat kWidth = kGap + kColumns * (kColumn + kGap);

// "1 colour" is shown as "colour": the number only orders the families.
std::string familyHeading(const std::string& family) {
  auto space = family.find(' ');
  bool numbered = space != std::string::npos && space > 0 && family.find_first_not_of("0123456789") == space;
  return numbered ? family.substr(space + 1) : family;
}

std::string number(CGFloat v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A drawn tile and where it goes.
struct Placed {
  const GalleryTile* tile;
  std::shared_ptr<NSImage> image;  // null when the tile gave no image with pixels
  CGSize pixels{0, 0};
  CGFloat shownAt = 1;  // below 1 when the result is too large for the gallery
  int row = 0, column = 0, span = 1;
};

Placed drawTile(const GalleryTile& tile) {
  Placed placed{&tile, tile.draw()};
  if (placed.image && placed.image->pixelsWide() > 0 && placed.image->pixelsHigh() > 0) {
    placed.pixels = {static_cast<CGFloat>(placed.image->pixelsWide()), static_cast<CGFloat>(placed.image->pixelsHigh())};
    const CGFloat widest = kWidth - 2 * kGap;
    placed.shownAt = std::min({1.0, widest / placed.pixels.width, kMaximumHeight / placed.pixels.height});
    CGFloat shown = placed.pixels.width * placed.shownAt;
    placed.span = std::min(kColumns, 1 + static_cast<int>(std::ceil(std::max(0.0, shown - kColumn) / (kColumn + kGap))));
  } else {
    placed.image = nullptr;
  }
  return placed;
}

// A checkerboard exactly under the result shows its extent and what is transparent.
void drawCheckerboard(CGRect rect) {
  auto light = ColorRef::colorWithHexBGR(0xFFFFFF), dark = ColorRef::colorWithHexBGR(0xD8D8D8);
  for (int row = 0; row * kChecker < rect.size.height; ++row) {
    for (int column = 0; column * kChecker < rect.size.width; ++column) {
      ((row + column) % 2 ? dark : light)->set();
      CGFloat x = column * kChecker, y = row * kChecker;
      NSRectFill({{rect.origin.x + x, rect.origin.y + y},
                  {std::min(kChecker, rect.size.width - x), std::min(kChecker, rect.size.height - y)}});
    }
  }
}

// "64 x 48 px", with the size in points when it differs and the scale when shrunk.
std::string sizeCaption(const Placed& placed) {
  if (!placed.image) return "no image";
  const CGSize points = placed.image->size();
  std::string text = number(placed.pixels.width) + " \u00D7 " + number(placed.pixels.height) + " px";
  if (points.width != placed.pixels.width || points.height != placed.pixels.height) {
    text += ", " + number(points.width) + " \u00D7 " + number(points.height) + " pt";
  }
  if (placed.shownAt < 1) text += ", shown at " + number(std::round(placed.shownAt * 100)) + "%";
  return text;
}

int runGallery(const Arguments& args) {
  Options o(args, {"output"}, {});
  if (!o.positional().empty()) throw UsageError("unexpected argument '" + o.positional()[0] + "'");
  std::string output = o.value("output").value_or("zrkeel-gallery.png");

  // Each family starts a new row under its heading (tiles come sorted by family); a row
  // is as tall as its tallest result.
  std::vector<Placed> placed;
  for (const GalleryTile& tile : galleryTiles()) placed.push_back(drawTile(tile));
  std::vector<CGFloat> pictureHeight;
  std::vector<std::string> heading;  // empty for the rows that continue a family
  int column = kColumns;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    bool newFamily = i == 0 || placed[i].tile->family != placed[i - 1].tile->family;
    if (newFamily || column + placed[i].span > kColumns) {
      pictureHeight.push_back(kMinimumHeight);
      heading.push_back(newFamily ? familyHeading(placed[i].tile->family) : std::string());
      column = 0;
    }
    placed[i].row = static_cast<int>(pictureHeight.size()) - 1;
    placed[i].column = column;
    column += placed[i].span;
    pictureHeight.back() = std::max(pictureHeight.back(), std::ceil(placed[i].pixels.height * placed[i].shownAt));
  }
  // Distances from the top of the gallery to the top of each row's pictures.
  std::vector<CGFloat> pictureDepth;
  CGFloat depth = kGap;
  for (std::size_t r = 0; r < pictureHeight.size(); ++r) {
    depth += heading[r].empty() ? 0 : kHeading;
    pictureDepth.push_back(depth);
    depth += pictureHeight[r] + kCaption + kGap;
  }
  const CGSize size{kWidth, depth};
  auto canvas = ImageCompositing::imageWithColor(ColorRef::colorWithHexBGR(0xF4F4F4), size);
  canvas->lockFocus();
  for (std::size_t r = 0; r < heading.size(); ++r) {
    if (!heading[r].empty()) {
      drawGalleryHeading(heading[r], {{kGap, size.height - pictureDepth[r]}, {size.width - 2 * kGap, kHeading}});
    }
  }
  for (const Placed& p : placed) {
    const CGFloat x = kGap + p.column * (kColumn + kGap);
    const CGFloat width = p.span * kColumn + (p.span - 1) * kGap;
    const CGFloat bottom = size.height - pictureDepth[p.row] - pictureHeight[p.row];
    if (p.image) {
      // At its own pixel size (or scaled down), centred in its band, whole pixels.
      CGSize shown{std::floor(p.pixels.width * p.shownAt), std::floor(p.pixels.height * p.shownAt)};
      CGRect rect{{x + std::floor((width - shown.width) / 2), bottom + std::floor((pictureHeight[p.row] - shown.height) / 2)},
                  shown};
      drawCheckerboard(rect);
      p.image->drawInRect(rect, NSZeroRect, NSCompositingOperationSourceOver, 1.0, true, nullptr);
    }
    drawGalleryCaption(p.tile->label, sizeCaption(p), {{x, bottom - kCaption}, {width, kCaption}});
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
