#pragma once

#include <functional>
#include <memory>

#include "zrkeel/platform/coregraphics/CGColorSpace.h"
#include "zrkeel/platform/coregraphics/CGContext.h"
#include "zrkeel/platform/coregraphics/CGImage.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"
#include "zrkeel/ZRImageBufferDataProviding.h"
#include "zrkeel/ZRImageBufferProcessing.h"

// Called after a piece of the buffer was drawn, with the context and the rectangle
// that the piece covers, so that the caller can paint on top.
using ZRDrawOverlayCallback = std::function<void(const CGContextRef& context, CGRect rect)>;

// Turns a raw pixel buffer that its provider fills and guards with its own lock into
// CoreGraphics images without copying it, and draws it into a context.
//
// Rectangles given to and returned by the processor are in pixels of the picture, with
// the origin at its bottom-left corner and y growing upwards. The processor has no lock
// of its own: drawing only tries the provider's lock and gives up at once when it is
// held elsewhere. size and drawOverlayCallback are read and written without
// synchronisation. Nothing throws: without memory for an image the draw calls draw
// nothing (and still answer true once they had the lock). The provider's operations
// and the overlay callback are the caller's code and must not throw: an exception
// leaving one ends the process (std::terminate).
class ZR_EXPORT ZRImageBufferProcessor : public NSObject, public ZRImageBufferProcessing {
 public:
  // Holds the provider for its life and takes size from its bufferSize. A processor
  // over an absent provider has size zero, no images, and draw calls that return false.
  explicit ZRImageBufferProcessor(std::shared_ptr<ZRImageBufferDataProviding> imageBufferDataProvider) noexcept;
  ZRImageBufferProcessor() = delete;
  ~ZRImageBufferProcessor() override;

  // The provider's tryLock and unlock.
  bool tryLock() noexcept;
  void unlock() noexcept;

  // copyImageInRect of (0, 0, size), the actual rectangle discarded.
  CGImageRef copyImage() noexcept;
  // An image of the part of the picture under rect, made to whole pixels and clamped to
  // the picture's current bufferSize; *actualRect receives the part it covers (nothing
  // is written when actualRect is null). The image reads the provider's bytes in place,
  // so it is valid only while the buffer is locked and unchanged: neither copy takes the
  // lock. Absent, with *actualRect untouched, when there is no picture, when no part of
  // rect lies inside it, or when its layout cannot be shown without a copy (see
  // CGImageCreate).
  CGImageRef copyImageInRect(CGRect rect, CGRect* actualRect) noexcept;

  // Under the provider's lock: draws the part of the picture under rect at its own
  // place in picture coordinates, then calls the overlay callback (if any) with the
  // context and the part's rectangle. False, with nothing drawn, called or unlocked,
  // when the lock is busy; true otherwise, also when there was nothing to draw.
  bool drawBufferInRect(CGRect rect, const CGContextRef& context) noexcept override;
  // Under the provider's lock: draws the picture's extent of size scaled into rect,
  // without the overlay callback. False when the lock is busy, true otherwise.
  bool drawCompleteBufferInRect(CGRect rect, const CGContextRef& context) noexcept override;

  // The extent of the picture that copyImage takes; the provider's bufferSize at first.
  CGSize size() const override { return size_; }
  void setSize(CGSize size) { size_ = size; }

  // Absent (empty) by default.
  const ZRDrawOverlayCallback& drawOverlayCallback() const { return drawOverlayCallback_; }
  void setDrawOverlayCallback(ZRDrawOverlayCallback callback) { drawOverlayCallback_ = std::move(callback); }

  std::shared_ptr<ZRImageBufferDataProviding> imageBufferDataProvider() const override {
    return imageBufferDataProvider_;
  }
  // The generic RGB space of every image the processor makes.
  const CGColorSpaceRef& colorSpace() const noexcept { return colorSpace_; }

 private:
  const std::shared_ptr<ZRImageBufferDataProviding> imageBufferDataProvider_;
  ZRDrawOverlayCallback drawOverlayCallback_;
  const CGColorSpaceRef colorSpace_;
  CGSize size_;
};
