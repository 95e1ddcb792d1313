#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/foundation/NSString.h"
#include "platform/geometry/CGGeometry.h"
#include "zrkeel/Export.h"

// Text attributes: a font and a foreground colour. A missing font means the 12-point
// system font, a missing colour opaque black; a value of the wrong kind or a null
// value counts as missing.
using NSAttributedStringKey = std::string;
inline const NSAttributedStringKey NSFontAttributeName{"NSFont"};
inline const NSAttributedStringKey NSForegroundColorAttributeName{"NSColor"};
using NSAttributeValue = std::variant<std::shared_ptr<NSFont>, std::shared_ptr<NSColor>>;
using NSStringAttributes = std::map<NSAttributedStringKey, NSAttributeValue>;

// Options of boundingRectWithSize:options:. Text is always laid out as one line here,
// so they change nothing.
using NSStringDrawingOptions = NSInteger;
inline constexpr NSStringDrawingOptions NSStringDrawingUsesLineFragmentOrigin = 1 << 0;
inline constexpr NSStringDrawingOptions NSStringDrawingUsesFontLeading = 1 << 1;

// A text with one set of attributes for all of it. It is measured and drawn as a
// single line: never wrapped, and line breaks in it are drawn as symbols on the line.
class ZR_EXPORT NSAttributedString {
 public:
  NSAttributedString() = default;
  explicit NSAttributedString(NSString string) : string_(std::move(string)) {}
  NSAttributedString(NSString string, NSStringAttributes attributes)
      : string_(std::move(string)), attributes_(std::move(attributes)) {}

  const NSString& string() const noexcept { return string_; }
  const NSStringAttributes& attributes() const noexcept { return attributes_; }
  NSUInteger length() const noexcept { return string_.length(); }

  // The size of the line: its advance width and the font's line height (ascent plus
  // descent), also for the empty text.
  CGSize size() const;
  // The line's rectangle at the origin: {{0, 0}, size()}. The size limit and the
  // options do not change it: the line is never wrapped.
  CGRect boundingRectWithSize(CGSize size, NSStringDrawingOptions options) const;
  // Draws the line with the lower-left corner of its rectangle at the point, upright,
  // with source over.
  void drawAtPoint(CGPoint point) const;
  // Draws the line with the top-left corner of its rectangle at the top-left corner of
  // the rectangle; it is neither wrapped nor clipped to the rectangle.
  void drawInRect(CGRect rect) const;

 private:
  NSString string_;
  NSStringAttributes attributes_;
};
