/*
 * Reads hexadecimal numbers in turn from UTF-8 text, keeping one byte offset between calls. The
 * scan and the end test both skip white space through a local index, so the stored offset moves
 * only on a successful scan or an explicit set, and a remainder of nothing but blanks already
 * counts as the end.
 */
#include "zrkeel/platform/foundation/NSScanner.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace {

// The platform's whitespaceAndNewlineCharacterSet: the separators (Z*), the controls
// tab to carriage return, and NEL.
bool isWhitespaceOrNewline(UChar32 c) {
  if (c < 0) return false;
  // ICU classes these as control characters, so the separator test below would miss them.
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  int8_t type = u_charType(c);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::shared_ptr<NSScanner> NSScanner::scannerWithString(std::string text) {
  return std::make_shared<NSScanner>(std::move(text));
}

void NSScanner::setScanLocation(std::size_t location) noexcept {
  location_ = location < text_.size() ? location : text_.size();
}

std::size_t NSScanner::skipWhitespace(std::size_t from) const {
  const auto* s = reinterpret_cast<const uint8_t*>(text_.data());
  auto length = static_cast<int32_t>(text_.size());
  auto i = static_cast<int32_t>(from);
  while (i < length) {
    int32_t next = i;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    if (!isWhitespaceOrNewline(c)) break;
    i = next;
  }
  return static_cast<std::size_t>(i);
}

bool NSScanner::isAtEnd() const { return skipWhitespace(location_) >= text_.size(); }

bool NSScanner::scanHexInt(unsigned int* result) {
  std::size_t i = skipWhitespace(location_);
  const std::size_t n = text_.size();
  // In "0xG" no digit follows the prefix, so the 0 itself is read as the number and scanning stops
  // at the x.
  if (i + 2 < n && text_[i] == '0' && (text_[i + 1] == 'x' || text_[i + 1] == 'X') &&
      hexValue(text_[i + 2]) >= 0) {
    i += 2;  // the prefix counts only when digits follow it
  }
  if (i >= n || hexValue(text_[i]) < 0) return false;
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < n && hexValue(text_[i]) >= 0; ++i) {
    // Before each step value is at most 0xFFFFFFFF, so the product fits in 64 bits; after
    // overflow, digits are passed over without being added.
    if (!overflow) {
      value = value * 16 + static_cast<std::uint64_t>(hexValue(text_[i]));
      if (value > 0xFFFFFFFFu) overflow = true;
    }
  }
  if (result) *result = overflow ? 0xFFFFFFFFu : static_cast<unsigned int>(value);
  location_ = i;
  return true;
}
