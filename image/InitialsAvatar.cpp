#include "zrkeel/InitialsAvatar.h"

#include <cstdint>

#include "foundation_interface/ZRFoundation.h"
#include "image/InitialsHash.h"
#include "image/drawing/ImageDrawing.h"
#include "platform/appkit/NSAttributedString.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSStringDrawing.h"
#include "platform/foundation/NSString.h"
#include "zrkeel/Initials.h"

namespace InitialsAvatar {
namespace {

std::shared_ptr<NSImage> avatar(const NSString& initials, CGSize size, const std::shared_ptr<NSColor>& background) {
  const std::string cacheName = initials.UTF8String() + "-" + NSStringFromSize(size);
  // The lookup comes first: each pair of initials and size is drawn once per process.
  if (auto registered = NSImage::imageNamed(cacheName)) return registered;

  zrkeel::drawing::FocusedImage canvas(size);
  (background ? background : NSColor::clearColor())->set();
  const CGRect bounds{CGPointZero, size};
  zrkeel::drawing::fillRectWithCurrentOperation(bounds);

  NSStringAttributes attributes{
      {NSFontAttributeName, NSFont::systemFontOfSize(0.5 * size.height)},
      {NSForegroundColorAttributeName, NSColor::whiteColor()},
  };
  CGSize textSize = NSStringDrawing::sizeWithAttributes(initials, attributes);
  CGRect textRect = ZRCenteredRectWithInRect(textSize, bounds);
  NSStringDrawing::drawInRect(initials, textRect, attributes);
  auto image = canvas.finish();

  // When another caller registered the name meanwhile, this image stays unregistered
  // and is still the answer.
  NSImage::setName(image, cacheName);
  return image;
}

}  // namespace

CGFloat gradientLocationForInitials(const std::string& initials) {
  return static_cast<CGFloat>(zrkeel::image::initialsHash(initials) % 100) / 100.0;
}

std::shared_ptr<NSImage> imageWithInitials(const std::optional<std::string>& initials, CGSize size,
                                           const std::shared_ptr<NSColor>& backgroundColor) {
  return avatar(NSString(initials.value_or(std::string())), size, backgroundColor);
}

std::shared_ptr<NSImage> imageWithInitialsFromText(const std::optional<std::string>& text, CGSize size) {
  return avatar(NSString(Initials::initials(text)), size, NSColor::darkGrayColor());
}

std::shared_ptr<NSImage> imageWithInitialsFromText(const std::optional<std::string>& text,
                                                   const std::shared_ptr<NSGradient>& backgroundGradient,
                                                   CGSize size) {
  std::string initials = Initials::initials(text);
  std::shared_ptr<NSColor> background;
  if (backgroundGradient) {
    background = backgroundGradient->interpolatedColorAtLocation(gradientLocationForInitials(initials));
  }
  return avatar(NSString(initials), size, background);
}

}  // namespace InitialsAvatar
