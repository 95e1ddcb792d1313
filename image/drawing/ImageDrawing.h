#pragma once

#include <memory>

#include "zrkeel/platform/appkit/NSCompositingOperation.h"
#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/geometry/CGGeometry.h"

// The few drawing steps that every image family shares. Images are always drawn whole
// (a zero source rectangle), at the fraction 1.0, and scaled with respectFlipped and no
// hints.
namespace zrkeel::image::drawing {

// The current context's compositing operation, or source over without a context.
NSCompositingOperation currentCompositingOperation();

// Draws the whole image unscaled with its lower-left corner at the point.
void drawWholeImageAtPoint(const NSImage& image, CGPoint point, NSCompositingOperation operation);

// Draws the whole image scaled into the rectangle.
void drawWholeImageInRect(const NSImage& image, CGRect rect, NSCompositingOperation operation);

// Fills the rectangle with the current colour and the current compositing operation.
void fillRectWithCurrentOperation(CGRect rect);

// A new image of the size with focus locked on it for the life of the object; focus is
// unlocked on every path out of the drawing code.
class FocusedImage {
 public:
  explicit FocusedImage(CGSize size);
  // Locks focus on an existing image, whose content stays.
  explicit FocusedImage(std::shared_ptr<NSImage> image);
  ~FocusedImage();
  FocusedImage(const FocusedImage&) = delete;
  FocusedImage& operator=(const FocusedImage&) = delete;

  // Unlocks focus and hands out the image.
  std::shared_ptr<NSImage> finish();

 private:
  std::shared_ptr<NSImage> image_;
  bool locked_ = false;
};

}  // namespace zrkeel::image::drawing
