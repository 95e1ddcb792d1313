#include "zrkeel/Initials.h"

#include <string_view>

#include "platform/detail/Boundary.h"

#include "zrkeel/platform/foundation/NSCharacterSet.h"
#include "zrkeel/platform/foundation/NSString.h"

// Both operations read the UTF-8 text in place, as NSString reads it (an ill-formed
// sequence is one U+FFFD), and copy out only the letters they answer: a name costs no
// conversion, and a huge text no memory.
namespace {

struct CodePoint {
  char32_t value;
  std::size_t length;  // in bytes; 0 at the end of the text
};

CodePoint codePointAt(std::string_view text, std::size_t at) noexcept {
  if (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
    return {static_cast<unsigned char>(text[at]), 1};
  }
  std::size_t length = 0;
  const char32_t value = NSString::codePointOfUTF8AtIndex(text, at, &length);
  return {value, length};
}

bool isLetter(char32_t c) noexcept {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  static const NSCharacterSet& letters = *NSCharacterSet::letterCharacterSet();
  return letters.longCharacterIsMember(c);
}

bool isMark(char32_t c) noexcept {
  if (c < 0x80) return false;
  static const NSCharacterSet& marks = *NSCharacterSet::nonBaseCharacterSet();
  return marks.longCharacterIsMember(c);
}

bool isSeparator(char32_t c) noexcept {
  if (c < 0x80) return c == ' ' || c == '\t';
  static const NSCharacterSet& separators = *NSCharacterSet::whitespaceCharacterSet();
  return separators.longCharacterIsMember(c);
}

// The first letter of the first character (a base and the marks after it) of the text,
// or the empty text: the base when it is a letter, else the mark after it, if any
// (marks count as letters).
std::string_view firstLetterOf(std::string_view text) noexcept {
  const CodePoint base = codePointAt(text, 0);
  if (base.length == 0) return {};
  if (isLetter(base.value)) return text.substr(0, base.length);
  const CodePoint mark = codePointAt(text, base.length);
  if (mark.length != 0 && isMark(mark.value)) return text.substr(base.length, mark.length);
  return {};
}

// Where the first separator starts, or npos.
std::size_t firstSeparator(std::string_view text) noexcept {
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint c = codePointAt(text, at);
    if (isSeparator(c.value)) return at;
    at += c.length;
  }
  return std::string_view::npos;
}

// Where the text after the last separator starts. Read backwards: a separator is ASCII
// or starts at a lead byte, and a well-formed sequence from a lead byte reads the same
// whatever comes before it.
std::size_t afterLastSeparator(std::string_view text) noexcept {
  for (std::size_t at = text.size(); at > 0;) {
    --at;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80 && byte < 0xC0) continue;  // inside a sequence
    const CodePoint c = codePointAt(text, at);
    if (isSeparator(c.value)) return at + c.length;
  }
  return 0;
}

std::string uppercased(std::string_view letters) {
  bool ascii = true;
  for (char c : letters) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) return NSString(letters).uppercaseString().UTF8String();
  std::string upper(letters);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string initialsOf(std::string_view text) {
  // Of the components between separators only the first and the last count, taken by
  // position: an empty first or last one gives no letter.
  const std::size_t first = firstSeparator(text);
  char letters[8];  // two code points at most
  std::size_t length = 0;
  auto append = [&](std::string_view letter) {
    letter.copy(letters + length, letter.size());
    length += letter.size();
  };
  if (first == std::string_view::npos) {
    append(firstLetterOf(text));  // one component
  } else {
    append(firstLetterOf(text.substr(0, first)));
    append(firstLetterOf(text.substr(afterLastSeparator(text))));
  }
  if (length == 0) return "#";
  return uppercased(std::string_view(letters, length));
}

}  // namespace

namespace Initials {

std::string firstLetterOfTextWithText(const std::optional<std::string>& text) noexcept {
  return zrkeel::platform::guarded([&] { return std::string(text ? firstLetterOf(*text) : std::string_view()); });
}

std::string initials(const std::optional<std::string>& text) noexcept {
  // "#" is short enough to need no memory of its own.
  return zrkeel::platform::guarded([&] { return initialsOf(text ? std::string_view(*text) : std::string_view()); },
                                   [] { return std::string("#"); });
}

}  // namespace Initials
