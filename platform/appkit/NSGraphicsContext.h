#pragma once

#include <memory>

#include "zrkeel/platform/appkit/NSCompositingOperation.h"
#include "zrkeel/platform/coregraphics/CGContext.h"
#include "zrkeel/platform/Export.h"

class NSBitmapImageRep;

// A drawing destination with its drawing state (colours, compositing operation,
// transform, clip). The current context and the stack of saved states belong to the
// calling thread: drawing on one thread never changes another's.
class ZR_EXPORT NSGraphicsContext {
 public:
  struct Impl;

  NSGraphicsContext() = delete;
  explicit NSGraphicsContext(std::unique_ptr<Impl> impl);
  ~NSGraphicsContext();
  NSGraphicsContext(const NSGraphicsContext&) = delete;
  NSGraphicsContext& operator=(const NSGraphicsContext&) = delete;

  // The calling thread's current context; absent when nothing is focused.
  static std::shared_ptr<NSGraphicsContext> currentContext();
  static void setCurrentContext(std::shared_ptr<NSGraphicsContext> context);
  // A context that draws into the bitmap's pixels: (0, 0) to its size in points spans
  // all of them, and drawing is clipped to it. Absent for an absent bitmap and for a
  // size that is not finite and positive. Images taken from the bitmap before keep the
  // pixels they had.
  static std::shared_ptr<NSGraphicsContext> graphicsContextWithBitmapImageRep(
      const std::shared_ptr<NSBitmapImageRep>& bitmap);
  // Pushes the current context and its drawing state onto this thread's stack;
  // restoreGraphicsState pops them, making that context current again with the state
  // it had. A restore without a save does nothing.
  static void saveGraphicsState();
  static void restoreGraphicsState();

  NSCompositingOperation compositingOperation() const noexcept;
  void setCompositingOperation(NSCompositingOperation operation) noexcept;

  // The CoreGraphics context that draws into the same destination in the same user
  // space. The two share one transform and clip (saving either's state saves them);
  // each has colours of its own.
  std::shared_ptr<::CGContext> CGContext() const noexcept;

  // Drawing is written straight into the destination; kept for callers that flush.
  void flushGraphics() noexcept;

  Impl& impl() noexcept { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};
