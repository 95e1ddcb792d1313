#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// A font at a size: one of the installed fonts, sizes in points (one point is one pixel
// at scale 1). Text drawn in it takes the glyphs the font lacks (CJK, for example)
// from fallback fonts, so every character is drawn.
//
// Sizes that are not finite or not above 0 mean the default 12 points; sizes above
// kMaximumPointSize are drawn at that size.
class ZR_EXPORT NSFont {
 public:
  struct Impl;

  static constexpr CGFloat kDefaultPointSize = 12.0;
  static constexpr CGFloat kMaximumPointSize = 16384.0;

  NSFont() = delete;
  explicit NSFont(std::unique_ptr<Impl> impl);
  ~NSFont();
  NSFont(const NSFont&) = delete;
  NSFont& operator=(const NSFont&) = delete;

  // The installed font whose family, full or PostScript name is the name (compared
  // without regard to case, as fontconfig compares), or absent when none is installed.
  // No substitution is made: an unknown name gives no font.
  static std::shared_ptr<NSFont> fontWithName(const std::string& fontName, CGFloat fontSize);

  // The desktop's interface font when the desktop names one that is installed, else
  // the font of the sans-serif alias.
  static std::shared_ptr<NSFont> systemFontOfSize(CGFloat fontSize);

  // The PostScript name of the font (its family when it has none).
  std::string fontName() const;
  std::string familyName() const;
  CGFloat pointSize() const noexcept;

  Impl& impl() const noexcept { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};
