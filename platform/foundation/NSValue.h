#pragma once

#include <memory>
#include <variant>

#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// An immutable value holding a point, a size or a rectangle, so that geometry can travel
// in lists of objects.
class ZR_EXPORT NSValue {
 public:
  enum class Kind { Point, Size, Rect };

  NSValue() = delete;

  static std::shared_ptr<NSValue> valueWithPoint(CGPoint point);
  static std::shared_ptr<NSValue> valueWithSize(CGSize size);
  static std::shared_ptr<NSValue> valueWithRect(CGRect rect);

  Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
  // The value held, or the zero value when the value holds another kind.
  CGPoint pointValue() const noexcept;
  CGSize sizeValue() const noexcept;
  CGRect rectValue() const noexcept;

  friend bool operator==(const NSValue& a, const NSValue& b) { return a.value_ == b.value_; }

 private:
  using Stored = std::variant<CGPoint, CGSize, CGRect>;
  explicit NSValue(Stored value) : value_(value) {}

  Stored value_;
};
