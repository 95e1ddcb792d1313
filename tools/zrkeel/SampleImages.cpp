/*
 * Draws small pictures of fixed size and colour with the library's own calls, and lists them by
 * file name. The list holds the drawing functions, not pictures, so nothing is drawn until an
 * entry's draw is called.
 */
#include "SampleImages.h"

#include "zrkeel/platform/appkit/NSBezierPath.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/ColorRef.h"
#include "zrkeel/ImageCompositing.h"

namespace zrkeel::cli {

std::shared_ptr<NSImage> samplePhoto() {
  auto sky = ColorRef::colorWithHexBGR(0x87CEEB);
  auto picture = ImageCompositing::imageWithColor(sky, {64, 48});
  // Drawing goes to the picture until the matching unlockFocus, so the fills have to stay between
  // the two.
  picture->lockFocus();
  ColorRef::colorWithHexBGR(0x3C8D2F)->set();
  NSRectFill({{0, 0}, {64, 16}});
  ColorRef::colorWithHexBGR(0xFFD700)->set();
  NSBezierPath::bezierPathWithOvalInRect({{40, 28}, {14, 14}})->fill();
  picture->unlockFocus();
  return picture;
}

std::shared_ptr<NSImage> sampleFrame() {
  // The border leaves 68 x 52 points clear, so a 64 x 48 photo at 8,8 has a gap of 2 on each side.
  return ImageCompositing::borderedImageWithImage(std::make_shared<NSImage>(CGSize{80, 64}),
                                                  ColorRef::colorWithHexBGR(0x5030A0), 6);
}

std::shared_ptr<NSImage> sampleMask() {
  return ImageCompositing::imageWithColoredCircle(std::make_shared<NSImage>(CGSize{64, 48}), NSColor::blackColor(),
                                                  {{8, 0}, {48, 48}});
}

std::shared_ptr<NSImage> samplePaper() {
  return ImageCompositing::imageWithColor(ColorRef::colorWithHexBGR(0xE8C0D0), {80, 64});
}

std::shared_ptr<NSImage> sampleBadge() {
  // An offset of 12 centres the dot: (48 - 24) / 2.
  return ImageCompositing::imageWithColoredCircle(std::make_shared<NSImage>(CGSize{48, 48}),
                                                  ColorRef::colorWithHexBGR(0x2090F0, 0.7), {{12, 12}, {24, 24}});
}

const std::vector<SampleImage>& sampleImages() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<SampleImage> all{
      {"photo.png", samplePhoto}, {"frame.png", sampleFrame}, {"mask.png", sampleMask},
      {"paper.png", samplePaper}, {"badge.png", sampleBadge},
  };
  return all;
}

}  // namespace zrkeel::cli
