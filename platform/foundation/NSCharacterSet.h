#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "zrkeel/platform/Export.h"

// An immutable set of Unicode code points, safe to share between threads.
class ZR_EXPORT NSCharacterSet {
 public:
  struct Impl;

  NSCharacterSet() = delete;
  explicit NSCharacterSet(std::unique_ptr<Impl> impl);
  ~NSCharacterSet();
  NSCharacterSet(const NSCharacterSet&) = delete;
  NSCharacterSet& operator=(const NSCharacterSet&) = delete;

  // The letters: the general categories L (Lu, Ll, Lt, Lm, Lo) and M (Mn, Mc, Me), so
  // combining marks count as letters.
  static std::shared_ptr<NSCharacterSet> letterCharacterSet();
  // The horizontal white space: the general category Zs and the tab U+0009. Line
  // breaks and the line and paragraph separators are not members.
  static std::shared_ptr<NSCharacterSet> whitespaceCharacterSet();
  // The white space and the line breaks: the general category Z (Zs, Zl, Zp), the
  // controls U+0009 to U+000D and U+0085.
  static std::shared_ptr<NSCharacterSet> whitespaceAndNewlineCharacterSet();
  // The decimal digits: the general category Nd, 0 to 9 and the digits of every other
  // script (what \d matches in a regular expression).
  static std::shared_ptr<NSCharacterSet> decimalDigitCharacterSet();
  // The combining marks: the general category M (Mn, Mc, Me).
  static std::shared_ptr<NSCharacterSet> nonBaseCharacterSet();

  // Whether the code point is a member; values outside 0...0x10FFFF never are.
  bool longCharacterIsMember(char32_t character) const noexcept;

  // The number of bytes of the code point at the start of the UTF-8 text when it is a
  // well-formed sequence and a member; 0 otherwise (an empty text, an ill-formed or
  // truncated sequence, a non-member).
  std::size_t lengthOfMemberAtStartOfUTF8(std::string_view utf8) const noexcept;

 private:
  std::unique_ptr<Impl> impl_;
};
