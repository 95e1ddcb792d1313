/*
 * Thin wrappers over the AppKit drawing calls, and a guard object that pairs its lockFocus with a
 * single unlockFocus.
 */
#include "image/drawing/ImageDrawing.h"

#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/appkit/NSGraphicsContext.h"

namespace zrkeel::image::drawing {

NSCompositingOperation currentCompositingOperation() {
  auto context = NSGraphicsContext::currentContext();
  return context ? context->compositingOperation() : NSCompositingOperationSourceOver;
}

void drawWholeImageAtPoint(const NSImage& image, CGPoint point, NSCompositingOperation operation) {
  image.drawAtPoint(point, NSZeroRect, operation, 1.0);
}

void drawWholeImageInRect(const NSImage& image, CGRect rect, NSCompositingOperation operation) {
  image.drawInRect(rect, NSZeroRect, operation, 1.0, true, nullptr);
}

void fillRectWithCurrentOperation(CGRect rect) {
  NSRectFillUsingOperation(rect, currentCompositingOperation());
}

FocusedImage::FocusedImage(CGSize size) : FocusedImage(std::make_shared<NSImage>(size)) {}

FocusedImage::FocusedImage(std::shared_ptr<NSImage> image) : image_(std::move(image)) {
  // The image must not be null. The flag is set only after lockFocus returns, so it stands for a
  // lock that was really taken.
  image_->lockFocus();
  locked_ = true;
}

FocusedImage::~FocusedImage() {
  if (locked_) image_->unlockFocus();
}

// A second call unlocks nothing and returns the same image; the destructor then skips its own
// unlock too.
std::shared_ptr<NSImage> FocusedImage::finish() {
  if (locked_) {
    image_->unlockFocus();
    locked_ = false;
  }
  return image_;
}

}  // namespace zrkeel::image::drawing
