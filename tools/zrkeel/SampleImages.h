#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zrkeel/platform/appkit/NSImage.h"

namespace zrkeel::cli {

// The pictures the gallery composes and `zrkeel samples` writes for the README's
// examples, drawn by the library itself.

// A 64 x 48 landscape: sky, a sun, a meadow.
std::shared_ptr<NSImage> samplePhoto();
// An 80 x 64 purple frame 6 points wide, clear inside: a photo at 8,8 shows through.
std::shared_ptr<NSImage> sampleFrame();
// A 64 x 48 mask: an opaque disc 48 across, clear around it.
std::shared_ptr<NSImage> sampleMask();
// An 80 x 64 pink background.
std::shared_ptr<NSImage> samplePaper();
// A 48 x 48 overlay: a translucent blue dot in the middle, clear around it.
std::shared_ptr<NSImage> sampleBadge();

struct SampleImage {
  std::string fileName;  // photo.png, ...
  std::function<std::shared_ptr<NSImage>()> draw;
};

// Every sample under the file name the README gives it.
const std::vector<SampleImage>& sampleImages();

}  // namespace zrkeel::cli
