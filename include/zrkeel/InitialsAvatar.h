#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGradient.h"
#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// Avatar pictures: initials in white system-font letters, half the image height tall,
// centred on a background colour that fills the whole image.
//
// Every avatar is registered in the process-wide named-image registry under
// "<initials>-<size>", for example AS-{64, 64} (the size as NSStringFromSize writes
// it); a later request for the same initials and size, through any of the three
// operations and whatever colour it passes, returns that same image object without
// drawing. Returned images are shared: callers must not change them. Never absent.
//
// Nothing throws: without memory to draw, the answer is a transparent image of the
// size (no pixels) that is not registered, so a later request draws the real one; a
// gradient location is then 0.
namespace InitialsAvatar {

// The initials exactly as given (not shortened, not upper-cased; absent counts as
// empty, which draws the background alone) on the colour. A null colour paints no
// background: the image stays transparent under the letters.
ZR_EXPORT std::shared_ptr<NSImage> imageWithInitials(const std::optional<std::string>& initials, CGSize size,
                                                     const std::shared_ptr<NSColor>& backgroundColor) noexcept;

// Initials::initials of the text on dark grey (grey level 1/3).
ZR_EXPORT std::shared_ptr<NSImage> imageWithInitialsFromText(const std::optional<std::string>& text, CGSize size) noexcept;

// Initials::initials of the text on the gradient's colour at a location chosen from
// the initials: (hash of the initials, as a signed 64-bit number, remainder by 100
// truncated toward zero) / 100, from -0.99 to 0.99, so one name always gets one colour
// from one gradient. The hash mixes its bits well, so locations spread evenly over
// initials of any length, about half of them negative. A null gradient paints no
// background.
ZR_EXPORT std::shared_ptr<NSImage> imageWithInitialsFromText(const std::optional<std::string>& text,
                                                             const std::shared_ptr<NSGradient>& backgroundGradient,
                                                             CGSize size) noexcept;

// The location in a gradient that the initials choose (see above).
ZR_EXPORT CGFloat gradientLocationForInitials(const std::string& initials) noexcept;

}  // namespace InitialsAvatar
