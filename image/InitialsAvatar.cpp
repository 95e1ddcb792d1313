#include "zrkeel/InitialsAvatar.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation_interface/ZRFoundation.h"
#include "image/InitialsHash.h"
#include "image/drawing/ImageDrawing.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/appkit/NSAttributedString.h"
#include "zrkeel/platform/appkit/NSFont.h"
#include "zrkeel/platform/appkit/NSStringDrawing.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/Initials.h"

namespace InitialsAvatar {
namespace {

// "%@-%@" of the initials and the text of the size, made in one piece: a registry hit
// costs little more than the lookup.
std::string cacheNameFor(std::string_view initials, CGSize size) {
  constexpr std::size_t kShortInitials = 32;
  char name[kShortInitials + 1 + kNSStringFromSizeCapacity];
  if (initials.size() <= kShortInitials) {
    std::size_t length = initials.copy(name, initials.size());
    name[length++] = '-';
    length += NSStringFromSizeIntoBuffer(size, name + length);
    return std::string(name, length);
  }
  return std::string(initials).append(1, '-').append(name, NSStringFromSizeIntoBuffer(size, name));
}

std::shared_ptr<NSImage> avatar(std::string_view initials, CGSize size, const std::shared_ptr<NSColor>& background) {
  const std::string cacheName = cacheNameFor(initials, size);
  // The lookup comes first: each pair of initials and size is drawn once per process.
  if (auto registered = NSImage::imageNamed(cacheName)) return registered;

  zrkeel::image::drawing::FocusedImage canvas(size);
  (background ? background : NSColor::clearColor())->set();
  const CGRect bounds{CGPointZero, size};
  zrkeel::image::drawing::fillRectWithCurrentOperation(bounds);

  const NSString text(initials);
  NSStringAttributes attributes{
      {NSFontAttributeName, NSFont::systemFontOfSize(0.5 * size.height)},
      {NSForegroundColorAttributeName, NSColor::whiteColor()},
  };
  CGSize textSize = NSStringDrawing::sizeWithAttributes(text, attributes);
  CGRect textRect = ZRCenteredRectWithInRect(textSize, bounds);
  NSStringDrawing::drawInRect(text, textRect, attributes);
  auto image = canvas.finish();

  // When another caller registered the name meanwhile, this image stays unregistered
  // and is still the answer.
  NSImage::setName(image, cacheName);
  return image;
}

// The text as NSString reads it, so that the cache name holds what is drawn: ASCII as
// it is, other text with its ill-formed sequences replaced.
std::string wellFormed(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return NSString(text).UTF8String();
  }
  return text;
}

// Failures (no memory for a huge text) stay inside: the answer is then an image of
// the size without pixels, transparent.
template <typename Make>
std::shared_ptr<NSImage> avatarOrBlank(CGSize size, Make make) noexcept {
  return zrkeel::platform::guarded(make, [size] { return std::make_shared<NSImage>(size); });
}

}  // namespace

CGFloat gradientLocationForInitials(const std::string& initials) noexcept {
  return zrkeel::platform::guarded([&]() -> CGFloat {
    return static_cast<CGFloat>(zrkeel::image::initialsHash(initials) % 100) / 100.0;
  });
}

std::shared_ptr<NSImage> imageWithInitials(const std::optional<std::string>& initials, CGSize size,
                                           const std::shared_ptr<NSColor>& backgroundColor) noexcept {
  return avatarOrBlank(size, [&] {
    return initials ? avatar(wellFormed(*initials), size, backgroundColor) : avatar("", size, backgroundColor);
  });
}

std::shared_ptr<NSImage> imageWithInitialsFromText(const std::optional<std::string>& text, CGSize size) noexcept {
  return avatarOrBlank(size, [&] { return avatar(Initials::initials(text), size, NSColor::darkGrayColor()); });
}

std::shared_ptr<NSImage> imageWithInitialsFromText(const std::optional<std::string>& text,
                                                   const std::shared_ptr<NSGradient>& backgroundGradient,
                                                   CGSize size) noexcept {
  return avatarOrBlank(size, [&] {
    std::string initials = Initials::initials(text);
    std::shared_ptr<NSColor> background;
    if (backgroundGradient) {
      background = backgroundGradient->interpolatedColorAtLocation(gradientLocationForInitials(initials));
    }
    return avatar(initials, size, background);
  });
}

}  // namespace InitialsAvatar
