#include "gallery/Gallery.h"

namespace zrkeel::cli {

// The library has no text drawing yet; tiles stay unlabelled until it has.
void drawGalleryLabel(const std::string&, CGRect) {}

}  // namespace zrkeel::cli
