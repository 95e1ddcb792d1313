/*
 * Draws a font's name as a picture of the requested size, set in that font at 12 points, in black,
 * with the system font standing in when the lookup yields none.
 */
#include "zrkeel/FontNameImage.h"

#include "image/drawing/ImageDrawing.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/appkit/NSAttributedString.h"
#include "zrkeel/platform/appkit/NSFont.h"

namespace FontNameImage {

std::shared_ptr<NSImage> imageWithFontName(const std::optional<std::string>& fontName, CGSize size) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    const std::string name = fontName.value_or(std::string());
    auto font = NSFont::fontWithName(name, 12.0);
    if (!font) font = NSFont::systemFontOfSize(12.0);

    NSAttributedString text(NSString(name), {
                                                {NSFontAttributeName, font},
                                                {NSForegroundColorAttributeName, NSColor::blackColor()},
                                            });
    CGFloat t = text.boundingRectWithSize({size.width, 0.0}, 0).size.height;
    // Equal space above and below: a height of 40 with text 16 high gives y = 12. Text taller than
    // the image gives a negative y and overhangs both edges equally.
    CGFloat y = (size.height - t) * 0.5;

    zrkeel::image::drawing::FocusedImage canvas(size);
    text.drawAtPoint({5.0, y});
    return canvas.finish();
  }, [&] { return std::make_shared<NSImage>(size); });
}

}  // namespace FontNameImage
