#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zrkeel/platform/foundation/NSCharacterSet.h"
#include "zrkeel/platform/foundation/NSRange.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/geometry/CGGeometry.h"
#include "zrkeel/platform/Export.h"

// Search options; only the default (a forward, literal search) and a backwards search
// are offered, other bits are ignored.
using NSStringCompareOptions = NSUInteger;
inline constexpr NSStringCompareOptions NSLiteralSearch = 2;
inline constexpr NSStringCompareOptions NSBackwardsSearch = 4;

// An immutable Unicode text held as UTF-16 code units: lengths, indexes and ranges
// count code units, as the platform's strings do.
//
// Texts arrive as UTF-8. Every ill-formed sequence of the UTF-8 input (a stray
// continuation byte, a truncated sequence, an overlong form, an encoded surrogate, a
// value above U+10FFFF) becomes one U+FFFD REPLACEMENT CHARACTER per maximal ill-formed
// subpart, as the Unicode standard recommends; nothing is dropped and nothing throws.
// Unpaired surrogates become U+FFFD on the way back to UTF-8. Texts are limited to
// 1 GiB of UTF-8 (about 2^30 bytes); what lies beyond is cut off.
class ZR_EXPORT NSString {
 public:
  NSString() = default;
  NSString(std::string_view utf8);  // NOLINT: texts convert implicitly, as literals do
  NSString(const char* utf8) : NSString(std::string_view(utf8 ? utf8 : "")) {}
  NSString(const std::string& utf8) : NSString(std::string_view(utf8)) {}
  explicit NSString(std::u16string characters) : characters_(std::move(characters)) {}

  static NSString stringWithCharacters(const char16_t* characters, NSUInteger length);
  // The text of well-formed UTF-8 bytes; absent when any sequence is ill-formed (where
  // the constructors put U+FFFD), or for a null pointer.
  static std::optional<NSString> stringWithUTF8String(std::string_view utf8);
  static std::optional<NSString> stringWithUTF8String(const char* utf8);
  // Whether the bytes are well-formed UTF-8 (U+0000 included), without converting them.
  static bool isWellFormedUTF8(std::string_view utf8) noexcept;

  // The code point that starts at the byte index of a UTF-8 text, read as the
  // constructor reads it, and the number of bytes it takes: a maximal ill-formed
  // subpart reads as U+FFFD. An index at or past the end gives 0 bytes.
  static char32_t codePointOfUTF8AtIndex(std::string_view utf8, std::size_t index, std::size_t* length) noexcept;

  // The text as UTF-8.
  std::string UTF8String() const;
  const std::u16string& characters() const noexcept { return characters_; }

  // The number of UTF-16 code units.
  NSUInteger length() const noexcept { return characters_.size(); }
  // The code unit at the index; 0 past the end.
  char16_t characterAtIndex(NSUInteger index) const noexcept;

  // The composed character sequence holding the code unit at the index: a base
  // character together with all combining marks (general category M) that follow it.
  // A surrogate pair counts as one character, and an index inside one yields the whole
  // pair. A run of marks at the start of the text is one sequence. An index at or past
  // the end yields {length, 0}.
  NSRange rangeOfComposedCharacterSequenceAtIndex(NSUInteger index) const noexcept;

  // The range of the first code point of the set within the range (the last with
  // NSBackwardsSearch), or {NSNotFound, 0}. The range is clipped to the text; a
  // surrogate pair counts as one code point, an unpaired surrogate is never a member.
  NSRange rangeOfCharacterFromSet(const NSCharacterSet& set, NSStringCompareOptions options,
                                  NSRange range) const noexcept;
  NSRange rangeOfCharacterFromSet(const NSCharacterSet& set) const noexcept;

  // The pieces between members of the set: every single member ends a piece, so
  // adjacent members give an empty piece between them and a member at either end gives
  // an empty first or last piece. Always at least one piece; the empty text gives one.
  std::vector<NSString> componentsSeparatedByCharactersInSet(const NSCharacterSet& set) const;

  // The pieces between occurrences of the separator (found left to right, not
  // overlapping): always at least one piece. An empty separator gives the whole text.
  std::vector<NSString> componentsSeparatedByString(const NSString& separator) const;

  // The text without the members of the set at either end; nothing inside is removed.
  NSString stringByTrimmingCharactersInSet(const NSCharacterSet& set) const;

  // The code units of the range, clipped to the text.
  NSString substringWithRange(NSRange range) const;
  NSString stringByAppendingString(const NSString& other) const;

  // The full Unicode upper-case mapping with no locale tailoring: the result is the
  // same under every locale, and one character may become several (U+00DF becomes SS).
  NSString uppercaseString() const;

  // FNV-1a (64 bits) over the UTF-16 code units: equal for equal texts, in every run
  // and on every machine.
  NSUInteger hash() const noexcept;

  // Path facilities, over the text as a POSIX path. pathExtension is what follows the
  // last dot of the last path component (trailing slashes ignored), or the empty text
  // when that component has no dot: "notes.txt" gives "txt", ".DS_Store" "DS_Store",
  // "archive.tar." and "/tmp/" the empty text.
  NSString pathExtension() const;
  // The absolute path with every symbolic link and "." or ".." resolved when the item
  // exists; otherwise the path unchanged.
  NSString stringByResolvingSymlinksInPath() const;

  bool isEqualToString(const NSString& other) const noexcept { return characters_ == other.characters_; }
  friend bool operator==(const NSString& a, const NSString& b) noexcept {
    return a.characters_ == b.characters_;
  }

 private:
  std::u16string characters_;
};

// The text of a size: "{width, height}", each number in its shortest form that reads
// back exactly, without trailing zeros or an exponent ({64, 64}, {0.5, 10},
// {128, 102.4}). Magnitudes of 1e15 and above, and values that are not finite, use the
// shortest general form (1e+20, inf, nan).
ZR_EXPORT std::string NSStringFromSize(CGSize size);
// The same text written into a buffer of at least kNSStringFromSizeCapacity characters,
// without allocating; answers its length.
inline constexpr std::size_t kNSStringFromSizeCapacity = 816;
ZR_EXPORT std::size_t NSStringFromSizeIntoBuffer(CGSize size, char* buffer) noexcept;
