#pragma once

#include <string>
#include <string_view>

// The texts of X11 window names (WM_NAME, _NET_WM_NAME) as UTF-8. Only platform/
// sources include this header.
namespace zrkeel::platform::x11 {

enum class NameEncoding {
  UTF8String,    // UTF8_STRING: the bytes as they are
  String,        // STRING: ISO Latin-1, unless the bytes are well-formed UTF-8
  CompoundText,  // COMPOUND_TEXT
};

// The name as UTF-8. Ill-formed UTF-8 under UTF8_STRING is passed on (the platform's
// texts replace it with U+FFFD); characters of COMPOUND_TEXT that cannot be decoded,
// and each maximal ill-formed part of its UTF-8 segments, become U+FFFD, so that its
// answer is always well-formed.
std::string windowNameToUTF8(NameEncoding encoding, std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF, nothing cut off).
bool isWellFormedUTF8(std::string_view bytes) noexcept;

std::string latin1ToUTF8(std::string_view bytes);

// Compound text (X Consortium, version 1.1): the ISO 2022 designations of ASCII, JIS X0201,
// the ISO 8859 parts, GB 2312, JIS X0208, JIS X0212 and KS C 5601 into GL and GR, UTF-8
// segments (ESC % G ... ESC % @), extended segments named by their registry and
// encoding (iso8859-N, iso10646-1, big5-0, gbk-0, koi8-r...), directionality controls
// (ignored). Starts with ASCII in GL and the right half of Latin-1 in GR.
std::string compoundTextToUTF8(std::string_view bytes);

}  // namespace zrkeel::platform::x11
