#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zrkeel/platform/appkit/NSImage.h"

namespace zrkeel::cli {

// One sample of a family in the gallery: a label and a function that draws it.
struct GalleryTile {
  std::string family;  // tiles are grouped by family, in registration order within one
  std::string label;
  std::function<std::shared_ptr<NSImage>()> draw;
};

// Registers tiles at static-initialisation time; one per file of tiles.
struct GalleryRegistration {
  explicit GalleryRegistration(std::vector<GalleryTile> tiles);
};

const std::vector<GalleryTile>& galleryTiles();

// Draws the label centred in the rectangle of the current focus.
void drawGalleryLabel(const std::string& label, CGRect rect);
// Draws a tile's caption: the label, and under it the detail in a lighter grey.
void drawGalleryCaption(const std::string& label, const std::string& detail, CGRect rect);
// Draws a family's name at the left of the rectangle.
void drawGalleryHeading(const std::string& heading, CGRect rect);

}  // namespace zrkeel::cli
