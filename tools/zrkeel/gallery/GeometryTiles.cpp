// Gallery tiles of flipping, resizing, stacked images and the screen-configuration image.
#include "SampleImages.h"
#include "gallery/Gallery.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ImageResizing.h"
#include "zrkeel/ScreenConfigurationImage.h"
#include "zrkeel/StackedImage.h"

namespace zrkeel::cli {
namespace {

using namespace ImageResizing;

// Three screens side by side, with the main one in the middle: x runs from -1280 to 0, 0 to 1920
// and 1920 to 3000. The negative origin and the right screen's offset of 200 exercise frames that
// do not start at zero.
std::shared_ptr<NSImage> screens() {
  std::vector<std::shared_ptr<NSValue>> frames{NSValue::valueWithRect({{0, 0}, {1920, 1080}}),
                                               NSValue::valueWithRect({{-1280, 0}, {1280, 1024}}),
                                               NSValue::valueWithRect({{1920, 200}, {1080, 1920}})};
  // The second argument repeats the first frame exactly, and it is the one the tile's label calls
  // main; change both together.
  return ScreenConfigurationImage::imageForScreenFrames(frames, {{0, 0}, {1920, 1080}},
                                                        ColorRef::colorWithHexBGR(0xD8DEE6),
                                                        ColorRef::colorWithHexBGR(0x5A6270),
                                                        ColorRef::colorWithHexBGR(0x2F7CF6));
}

// The label arrows pair "vertically" with left-right and "horizontally" with up-down. The scale
// tile asks for 64 by 48 at scale 2, which makes 128 by 96 pixels.
const GalleryRegistration registration({
    {"3 geometry", "flipped vertically (\u2194)", [] { return imageByFlippingVertically(samplePhoto()); }},
    {"3 geometry", "flipped horizontally (\u2195)",
     [] { return imageByFlippingHorizontally(samplePhoto()); }},
    {"3 geometry", "flipped both ways",
     [] { return imageByFlippingWithHorizontally(samplePhoto(), true, true); }},
    {"3 geometry", "squared, 40",
     [] { return squaredImageResizedToMaxSidelength(samplePhoto(), 40); }},
    {"3 geometry", "longer side 120", [] { return imageResizedToMaxSidelength(samplePhoto(), 120); }},
    {"3 geometry", "scale 2: 2\u00D7 the pixels",
     [] { return imageResizedToSize(samplePhoto(), {64, 48}, NSZeroRect, 2.0); }},
    {"3 geometry", "stacked, 4 copies",
     [] { return StackedImage::stackedImageWithImageOffsetFactor(samplePhoto(), 0.08, 4); }},
    {"3 geometry", "screens, main marked", screens},
});

}  // namespace
}  // namespace zrkeel::cli
