// Gallery tiles of the basic image compositions.
#include "gallery/Gallery.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ImageCompositing.h"

namespace zrkeel::cli {
namespace {

using namespace ImageCompositing;

std::shared_ptr<NSImage> circleMask() {
  auto mask = std::make_shared<NSImage>(CGSize{64, 48});
  return imageWithColoredCircle(mask, NSColor::blackColor(), {{8, 0}, {48, 48}});
}

const GalleryRegistration registration({
    {"2 compositing", "bordered",
     [] { return borderedImageWithImage(gallerySamplePicture(), ColorRef::colorWithHexBGR(0xCC3333), 4); }},
    {"2 compositing", "masked (source in)", [] { return imageWithImageMask(gallerySamplePicture(), circleMask()); }},
    {"2 compositing", "coloured circle",
     [] { return imageWithColoredCircle(gallerySamplePicture(), ColorRef::colorWithHexBGR(0xE07020), {{-8, 8}, {40, 40}}); }},
    {"2 compositing", "border image",
     [] {
       auto frame = borderedImageWithImage(std::make_shared<NSImage>(CGSize{80, 64}),
                                           ColorRef::colorWithHexBGR(0x5030A0), 6);
       return imageWithBorderImage(gallerySamplePicture(), frame, {8, 8});
     }},
    {"2 compositing", "border image, masked",
     [] {
       auto frame = borderedImageWithImage(std::make_shared<NSImage>(CGSize{80, 64}),
                                           ColorRef::colorWithHexBGR(0x5030A0), 6);
       return imageWithBorderImage(gallerySamplePicture(), frame, circleMask(), {8, 8});
     }},
    {"2 compositing", "on a background",
     [] {
       auto background = imageWithColor(ColorRef::colorWithHexBGR(0xE8C0D0), {80, 64});
       return imageWithImage(gallerySamplePicture(), background);
     }},
    {"2 compositing", "overlay",
     [] {
       auto overlay = imageWithColoredCircle(std::make_shared<NSImage>(CGSize{48, 48}),
                                             ColorRef::colorWithHexBGR(0x2090F0, 0.7), {{12, 12}, {24, 24}});
       return imageWithOverlayImage(gallerySamplePicture(), overlay);
     }},
});

}  // namespace
}  // namespace zrkeel::cli
