/*
 * Collects the gallery tiles that registration objects hand over during static initialisation, in
 * a function-local static list that exists whichever source file is initialised first.
 */
#include "gallery/Gallery.h"

#include <algorithm>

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
  // Families compare as text, so their leading digit sets the order, and "10" would sort before
  // "2". The stable sort keeps registration order within a family.
  std::stable_sort(all.begin(), all.end(),
                   [](const GalleryTile& a, const GalleryTile& b) { return a.family < b.family; });
}

const std::vector<GalleryTile>& galleryTiles() { return registry(); }

}  // namespace zrkeel::cli
