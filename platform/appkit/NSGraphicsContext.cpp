/*
 * Keeps, for each thread, the current drawing context and a stack of earlier ones, and builds
 * contexts that draw into bitmaps through cairo. Drawing code reaches the destination and its
 * colours through currentCairo and currentDrawingState, which both read the thread's current
 * context. A context's state lives in two places, cairo's own stack and the saved list beside it,
 * which must be pushed and popped together. Each static save therefore needs its restore on the
 * same thread.
 */
#include "zrkeel/platform/appkit/NSGraphicsContext.h"

#include <cmath>
#include <vector>

#include "zrkeel/platform/appkit/NSBitmapImageRep.h"
#include "platform/appkit/detail/GraphicsContextImpl.h"
#include "platform/appkit/detail/ImageImpl.h"
#include "platform/coregraphics/detail/DrawableGeometry.h"

using zrkeel::platform::coregraphics::isUsableMatrix;
using zrkeel::platform::coregraphics::makeCairoContext;

namespace {

// A null context records that nothing was current at the save; it still takes an entry, so that
// saves and restores pair up.
struct SavedGraphicsState {
  std::shared_ptr<NSGraphicsContext> context;
};

struct ThreadGraphics {
  std::shared_ptr<NSGraphicsContext> current;
  std::vector<SavedGraphicsState> stack;
};

ThreadGraphics& threadGraphics() {
  thread_local ThreadGraphics graphics;
  return graphics;
}

}  // namespace

namespace zrkeel::platform::appkit {

cairo_operator_t cairoOperator(NSCompositingOperation operation) noexcept {
  switch (operation) {
    case NSCompositingOperationClear: return CAIRO_OPERATOR_CLEAR;
    case NSCompositingOperationCopy: return CAIRO_OPERATOR_SOURCE;
    case NSCompositingOperationSourceOver: return CAIRO_OPERATOR_OVER;
    case NSCompositingOperationSourceIn: return CAIRO_OPERATOR_IN;
    case NSCompositingOperationSourceOut: return CAIRO_OPERATOR_OUT;
    case NSCompositingOperationSourceAtop: return CAIRO_OPERATOR_ATOP;
    case NSCompositingOperationDestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case NSCompositingOperationDestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case NSCompositingOperationDestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case NSCompositingOperationDestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case NSCompositingOperationXOR: return CAIRO_OPERATOR_XOR;
    case NSCompositingOperationPlusLighter: return CAIRO_OPERATOR_ADD;
  }
  // Reached only by a value outside the enumeration.
  return CAIRO_OPERATOR_OVER;
}

// These operators also change the destination outside the shape being drawn, so a caller must
// confine them with a clip instead of relying on a plain fill.
bool isUnboundedOperator(cairo_operator_t op) noexcept {
  switch (op) {
    case CAIRO_OPERATOR_IN:
    case CAIRO_OPERATOR_OUT:
    case CAIRO_OPERATOR_DEST_IN:
    case CAIRO_OPERATOR_DEST_ATOP:
      return true;
    default:
      return false;
  }
}

// The pointer is borrowed from the current context and must not be kept after that context is
// released.
DrawingState* currentDrawingState() noexcept {
  auto& current = threadGraphics().current;
  return current ? &current->impl().state : nullptr;
}

cairo_t* currentCairo() noexcept {
  auto& current = threadGraphics().current;
  return current ? current->impl().cr : nullptr;
}

}  // namespace zrkeel::platform::appkit

// cr is borrowed from cgContext, which must be initialised first and owns it.
NSGraphicsContext::Impl::Impl(cairo_surface_t* surface, std::shared_ptr<void> keepAlive)
    : cgContext(makeCairoContext(surface, std::move(keepAlive))), cr(cgContext->impl().cr.get()) {}

void NSGraphicsContext::Impl::save() {
  saved.push_back(state);  // first: without memory for it nothing has changed
  cairo_save(cr);
}

void NSGraphicsContext::Impl::restore() {
  // An unmatched cairo_restore would put the cairo context into a lasting error state, so an empty
  // list stops here.
  if (saved.empty()) return;
  cairo_restore(cr);
  state = saved.back();
  saved.pop_back();
}

NSGraphicsContext::NSGraphicsContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NSGraphicsContext::~NSGraphicsContext() = default;

std::shared_ptr<NSGraphicsContext> NSGraphicsContext::currentContext() {
  return threadGraphics().current;
}

void NSGraphicsContext::setCurrentContext(std::shared_ptr<NSGraphicsContext> context) {
  threadGraphics().current = std::move(context);
}

std::shared_ptr<NSGraphicsContext> NSGraphicsContext::graphicsContextWithBitmapImageRep(
    const std::shared_ptr<NSBitmapImageRep>& bitmap) {
  if (!bitmap) return nullptr;
  CGSize size = bitmap->size();
  if (!std::isfinite(size.width) || !std::isfinite(size.height) || !(size.width > 0.0) ||
      !(size.height > 0.0)) {
    return nullptr;
  }
  auto backing = bitmap->writableBacking();
  if (!backing) return nullptr;
  // The backing is passed a second time as the keep-alive owner of the surface.
  auto impl = std::make_unique<Impl>(backing->surface(), backing);
  if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  const double high = backing->pixelsHigh();
  cairo_matrix_t m;
  // Scales points to pixels and flips y, as cairo's rows run downwards. With 200 by 100 pixels for
  // 100 by 50 points, the scales are 2 and -2 and the offset is 100: y = 0 lands on the bottom
  // edge, y = 50 on row 0.
  cairo_matrix_init(&m, backing->pixelsWide() / size.width, 0.0, 0.0, -high / size.height, 0.0, high);
  if (!isUsableMatrix(m)) return nullptr;  // points too small for the pixels
  cairo_set_matrix(impl->cr, &m);
  // Given in points, so the matrix must already be set.
  cairo_rectangle(impl->cr, 0.0, 0.0, size.width, size.height);
  cairo_clip(impl->cr);
  return std::make_shared<NSGraphicsContext>(std::move(impl));
}

void NSGraphicsContext::saveGraphicsState() {
  // Either both the stack entry and the context's own state are saved, or neither.
  auto& graphics = threadGraphics();
  graphics.stack.push_back({graphics.current});
  if (!graphics.current) return;
  try {
    graphics.current->impl().save();
  } catch (...) {
    graphics.stack.pop_back();
    throw;
  }
}

void NSGraphicsContext::restoreGraphicsState() {
  auto& graphics = threadGraphics();
  if (graphics.stack.empty()) return;
  SavedGraphicsState saved = std::move(graphics.stack.back());
  graphics.stack.pop_back();
  // The state goes back to the context that was saved, even if another has been made current
  // since.
  if (saved.context) saved.context->impl().restore();
  graphics.current = std::move(saved.context);
}

NSCompositingOperation NSGraphicsContext::compositingOperation() const noexcept {
  return impl_->state.operation;
}

void NSGraphicsContext::setCompositingOperation(NSCompositingOperation operation) noexcept {
  impl_->state.operation = operation;
}

std::shared_ptr<::CGContext> NSGraphicsContext::CGContext() const noexcept { return impl_->cgContext; }

void NSGraphicsContext::flushGraphics() noexcept { cairo_surface_flush(cairo_get_target(impl_->cr)); }
