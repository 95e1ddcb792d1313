#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSFont.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// The name of a text attribute. Names are compile-time constants (constant-initialised,
// so text drawn while other statics are being initialised finds them); a name made
// from a text must outlive its use, as a literal does.
class NSAttributedStringKey {
 public:
  constexpr explicit NSAttributedStringKey(std::string_view name) noexcept : name_(name) {}
  constexpr std::string_view name() const noexcept { return name_; }
  friend constexpr bool operator==(NSAttributedStringKey a, NSAttributedStringKey b) noexcept {
    return a.name_ == b.name_;
  }

 private:
  std::string_view name_;
};
inline constexpr NSAttributedStringKey NSFontAttributeName{"NSFont"};
inline constexpr NSAttributedStringKey NSForegroundColorAttributeName{"NSColor"};
using NSAttributeValue = std::variant<std::shared_ptr<NSFont>, std::shared_ptr<NSColor>>;

// Text attributes: a font and a foreground colour. A missing font means the 12-point
// system font, a missing colour opaque black; a value of the wrong kind or a null
// value counts as missing.
//
// A few values by name, kept in place (no allocation): as in a dictionary made from a
// list, the first value given for a name is kept. Names the text system does not
// know change nothing; beyond kCapacity names, later ones are not kept.
class ZR_EXPORT NSStringAttributes {
 public:
  static constexpr std::size_t kCapacity = 8;

  NSStringAttributes() = default;
  NSStringAttributes(std::initializer_list<std::pair<NSAttributedStringKey, NSAttributeValue>> entries) {
    for (const auto& [key, value] : entries) {
      if (!objectForKey(key)) setObject(value, key);
    }
  }

  // The value under the name, or null.
  const NSAttributeValue* objectForKey(NSAttributedStringKey key) const noexcept {
    for (std::size_t i = 0; i < count_; ++i) {
      if (entries_[i].key == key) return &entries_[i].value;
    }
    return nullptr;
  }
  // Sets the value under the name, replacing what was there.
  void setObject(NSAttributeValue value, NSAttributedStringKey key) {
    for (std::size_t i = 0; i < count_; ++i) {
      if (entries_[i].key == key) {
        entries_[i].value = std::move(value);
        return;
      }
    }
    if (count_ < kCapacity) entries_[count_++] = {key, std::move(value)};
  }
  std::size_t count() const noexcept { return count_; }

 private:
  struct Entry {
    NSAttributedStringKey key{std::string_view()};
    NSAttributeValue value;
  };
  std::array<Entry, kCapacity> entries_;
  std::size_t count_ = 0;
};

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
