/*
 * Wraps geometry in shared variant values and reads it back by type.
 */
#include "zrkeel/platform/foundation/NSValue.h"

std::shared_ptr<NSValue> NSValue::valueWithPoint(CGPoint point) {
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<NSValue>(new NSValue(point));
}
std::shared_ptr<NSValue> NSValue::valueWithSize(CGSize size) {
  return std::shared_ptr<NSValue>(new NSValue(size));
}
std::shared_ptr<NSValue> NSValue::valueWithRect(CGRect rect) {
  return std::shared_ptr<NSValue>(new NSValue(rect));
}

CGPoint NSValue::pointValue() const noexcept {
  // std::get would throw on another kind, and end the process from a noexcept method.
  const CGPoint* p = std::get_if<CGPoint>(&value_);
  return p ? *p : CGPointZero;
}
CGSize NSValue::sizeValue() const noexcept {
  const CGSize* s = std::get_if<CGSize>(&value_);
  return s ? *s : CGSizeZero;
}
CGRect NSValue::rectValue() const noexcept {
  const CGRect* r = std::get_if<CGRect>(&value_);
  return r ? *r : CGRectZero;
}
