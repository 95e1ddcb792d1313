// Gallery tiles of the basic image compositions.
#include "SampleImages.h"
#include "gallery/Gallery.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ImageCompositing.h"

namespace zrkeel::cli {
namespace {

using namespace ImageCompositing;

// The lambdas delay all drawing until a tile's draw is called; static initialisation only stores
// them. The circle's rectangle starts at x = -8 and is 40 wide, so it reaches 8 units past the
// photo's left edge. The two border image tiles share their photo, frame and {8, 8}, and differ
// only in the mask.
const GalleryRegistration registration({
    {"2 compositing", "bordered",
     [] { return borderedImageWithImage(samplePhoto(), ColorRef::colorWithHexBGR(0xCC3333), 4); }},
    {"2 compositing", "masked (source in)", [] { return imageWithImageMask(samplePhoto(), sampleMask()); }},
    {"2 compositing", "coloured circle",
     [] { return imageWithColoredCircle(samplePhoto(), ColorRef::colorWithHexBGR(0xE07020), {{-8, 8}, {40, 40}}); }},
    {"2 compositing", "border image", [] { return imageWithBorderImage(samplePhoto(), sampleFrame(), {8, 8}); }},
    {"2 compositing", "border image, masked",
     [] { return imageWithBorderImage(samplePhoto(), sampleFrame(), sampleMask(), {8, 8}); }},
    {"2 compositing", "on a background", [] { return imageWithImage(samplePhoto(), samplePaper()); }},
    {"2 compositing", "overlay", [] { return imageWithOverlayImage(samplePhoto(), sampleBadge()); }},
});

}  // namespace
}  // namespace zrkeel::cli
