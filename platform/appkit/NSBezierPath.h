#pragma once

#include <memory>
#include <vector>

#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// A path of lines and curves in the current context's coordinates. fill and stroke
// paint with the current colour and the context's compositing operation; a stroke lies
// half on each side of the path.
class ZR_EXPORT NSBezierPath {
 public:
  enum class ElementType { MoveTo, LineTo, CurveTo, ClosePath };
  struct Element {
    ElementType type;
    CGPoint points[3];
  };

  NSBezierPath() = default;  // an empty path, line width 1.0

  // The ellipse inscribed in the rectangle.
  static std::shared_ptr<NSBezierPath> bezierPathWithOvalInRect(CGRect rect);
  static std::shared_ptr<NSBezierPath> bezierPathWithRect(CGRect rect);

  CGFloat lineWidth() const noexcept { return lineWidth_; }
  void setLineWidth(CGFloat width) noexcept { lineWidth_ = width; }

  void moveToPoint(CGPoint point);
  void lineToPoint(CGPoint point);
  void curveToPoint(CGPoint end, CGPoint control1, CGPoint control2);
  void closePath();

  bool isEmpty() const noexcept { return elements_.empty(); }
  const std::vector<Element>& elements() const noexcept { return elements_; }

  void fill() const;
  void stroke() const;

 private:
  std::vector<Element> elements_;
  CGFloat lineWidth_ = 1.0;
};
