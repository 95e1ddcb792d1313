#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "zrkeel/platform/Export.h"

// Reads numbers from the start of a text, skipping white space and line breaks before
// each one, as the platform's scanner does with its default settings.
class ZR_EXPORT NSScanner {
 public:
  NSScanner() = delete;
  // The text as UTF-8; invalid sequences count as characters that are neither white
  // space nor digits.
  explicit NSScanner(std::string text) : text_(std::move(text)) {}
  static std::shared_ptr<NSScanner> scannerWithString(std::string text);

  // Skips white space and line breaks, an optional 0x or 0X prefix, then reads
  // hexadecimal digits. Without digits it answers false, leaves *result untouched and
  // the scan location where it was. A value above 0xFFFFFFFF saturates at 0xFFFFFFFF;
  // all its digits are consumed.
  bool scanHexInt(unsigned int* result);

  // The scan location, in bytes of the UTF-8 text.
  std::size_t scanLocation() const noexcept { return location_; }
  void setScanLocation(std::size_t location) noexcept;
  bool isAtEnd() const;
  const std::string& string() const noexcept { return text_; }

 private:
  std::size_t skipWhitespace(std::size_t from) const;

  std::string text_;
  std::size_t location_ = 0;
};
