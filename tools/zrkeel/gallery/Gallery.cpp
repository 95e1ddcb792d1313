#include "gallery/Gallery.h"

#include <algorithm>

#include "zrkeel/platform/appkit/NSBezierPath.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ImageCompositing.h"

namespace zrkeel::cli {
namespace {
std::vector<GalleryTile>& registry() {
  static std::vector<GalleryTile> all;
  return all;
}
}  // namespace

GalleryRegistration::GalleryRegistration(std::vector<GalleryTile> tiles) {
  auto& all = registry();
  for (auto& t : tiles) all.push_back(std::move(t));
  std::stable_sort(all.begin(), all.end(),
                   [](const GalleryTile& a, const GalleryTile& b) { return a.family < b.family; });
}

const std::vector<GalleryTile>& galleryTiles() { return registry(); }

std::shared_ptr<NSImage> gallerySamplePicture() {
  auto sky = ColorRef::colorWithHexBGR(0x87CEEB);
  auto picture = ImageCompositing::imageWithColor(sky, {64, 48});
  picture->lockFocus();
  ColorRef::colorWithHexBGR(0x3C8D2F)->set();
  NSRectFill({{0, 0}, {64, 16}});
  ColorRef::colorWithHexBGR(0xFFD700)->set();
  NSBezierPath::bezierPathWithOvalInRect({{40, 28}, {14, 14}})->fill();
  picture->unlockFocus();
  return picture;
}

}  // namespace zrkeel::cli
