/*
 * Builds JSON string literals byte by byte, after NSString has made the UTF-8 well-formed.
 */
#include "JsonText.h"

#include <cstdio>

#include "zrkeel/platform/foundation/NSString.h"

namespace zrkeel::cli {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  // Unsigned, because as negative chars the bytes from 0x80 up would pass the test for control
  // characters below and be escaped one by one instead of copied.
  for (unsigned char c : NSString(text).UTF8String()) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string jsonString(const std::optional<std::string>& text) { return text ? jsonString(*text) : "null"; }

}  // namespace zrkeel::cli
