#include "platform/detail/x11/X11WindowNames.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/detail/OwnedHandles.h"

namespace zrkeel::platform::x11 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUTF8(std::string& out, char32_t c) {
  char bytes[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
  out.append(bytes, static_cast<std::size_t>(length));
}

// The length of the well-formed UTF-8 sequence at the start of the bytes, or 0.
std::size_t sequenceLength(std::string_view bytes) noexcept {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length || b(1) < low || b(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return length;
}

// The length of the maximal subpart of an ill-formed sequence at the start of the
// bytes (at least one byte): what one U+FFFD stands for.
std::size_t illFormedLength(std::string_view bytes) noexcept {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = b(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  std::size_t i = 1;
  if (i < bytes.size() && b(i) >= low && b(i) <= high) {
    ++i;
    while (i < length && i < bytes.size() && b(i) >= 0x80 && b(i) <= 0xBF) ++i;
  }
  return i;
}

// The bytes as well-formed UTF-8: each maximal ill-formed subpart becomes U+FFFD.
void appendWellFormed(std::string& out, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t length = sequenceLength(bytes);
    if (length > 0) {
      out.append(bytes.data(), length);
    } else {
      length = illFormedLength(bytes);
      appendUTF8(out, kReplacement);
    }
    bytes.remove_prefix(length);
  }
}

// ICU converters by name, opened on first use for one decoding.
class Converters {
 public:
  // The bytes decoded with the named converter as UTF-8, or one U+FFFD per byte when
  // the converter is not available.
  void decode(const std::string& name, std::string_view bytes, std::string& out) {
    UConverter* converter = get(name);
    if (!converter) {
      for (std::size_t i = 0; i < bytes.size(); ++i) appendUTF8(out, kReplacement);
      return;
    }
    ucnv_resetToUnicode(converter);
    const char* source = bytes.data();
    const char* sourceLimit = source + bytes.size();
    while (source < sourceLimit) {
      UChar buffer[256];
      UChar* target = buffer;
      UErrorCode status = U_ZERO_ERROR;
      ucnv_toUnicode(converter, &target, buffer + 256, &source, sourceLimit, nullptr, true, &status);
      appendUTF16(buffer, target, out);
      if (status != U_BUFFER_OVERFLOW_ERROR) break;
    }
  }

 private:
  UConverter* get(const std::string& name) {
    auto found = converters_.find(name);
    if (found != converters_.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    UConverterPtr converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) converter.reset();
    if (converter) {
      // Unmapped bytes become U+FFFD rather than the converter's own substitute.
      status = U_ZERO_ERROR;
      ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    }
    return converters_.emplace(name, std::move(converter)).first->second.get();
  }

  static void appendUTF16(const UChar* begin, const UChar* end, std::string& out) {
    for (const UChar* p = begin; p < end; ++p) {
      char32_t c = *p;
      if (c >= 0xD800 && c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
        ++p;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = kReplacement;
      }
      appendUTF8(out, c);
    }
  }

  std::map<std::string, UConverterPtr> converters_;
};

// A character set designated into GL or GR.
struct Charset {
  enum class Kind {
    Ascii,
    JisRoman,     // JIS X0201 left half
    JisKatakana,  // JIS X0201 right half
    Iso8859,      // the right half of ISO 8859-part
    Gb2312,
    JisX0208,
    JisX0212,
    Ksc5601,
    Unknown,  // a set this decoder does not know: its characters become U+FFFD
  };
  Kind kind = Kind::Ascii;
  int part = 1;          // Iso8859
  bool doubleByte = false;

  static Charset of(Kind kind, int part = 1) { return Charset{kind, part, false}; }
  static Charset wide(Kind kind) { return Charset{kind, 1, true}; }
};

Charset set94(char final) {
  switch (final) {
    case 'B': return Charset::of(Charset::Kind::Ascii);
    case 'J': return Charset::of(Charset::Kind::JisRoman);
    case 'I': return Charset::of(Charset::Kind::JisKatakana);
    default: return Charset::of(Charset::Kind::Unknown);
  }
}

Charset set96(char final) {
  static const std::pair<char, int> kParts[] = {{'A', 1}, {'B', 2},  {'C', 3},  {'D', 4},  {'L', 5},
                                                {'G', 6}, {'F', 7},  {'H', 8},  {'M', 9},  {'V', 10},
                                                {'T', 11}, {'Y', 13}, {'_', 14}, {'b', 15}, {'f', 16}};
  for (auto [f, part] : kParts) {
    if (f == final) return Charset::of(Charset::Kind::Iso8859, part);
  }
  return Charset::of(Charset::Kind::Unknown);
}

Charset set94x94(char final) {
  switch (final) {
    case 'A': return Charset::wide(Charset::Kind::Gb2312);
    case 'B': return Charset::wide(Charset::Kind::JisX0208);
    case 'C': return Charset::wide(Charset::Kind::Ksc5601);
    case 'D': return Charset::wide(Charset::Kind::JisX0212);
    default: return Charset::wide(Charset::Kind::Unknown);
  }
}

// The ICU name for an extended segment's registry-encoding name, or empty.
std::string extendedSegmentConverter(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name == "iso10646-1") return "UTF-16BE";
  if (name == "utf-8") return "UTF-8";
  if (name.size() > 2 && name.ends_with("-0")) name.resize(name.size() - 2);  // big5-0, gbk-0
  return name;
}

class CompoundTextDecoder {
 public:
  explicit CompoundTextDecoder(std::string_view in) : in_(in) {}

  std::string run() {
    while (pos_ < in_.size()) {
      unsigned char c = byte(pos_);
      if (c == 0x1B) {
        escape();
      } else if (c == 0x9B) {
        skipControlSequence(pos_ + 1);
      } else if (c < 0x20 || c == 0x7F) {
        if (c == '\t' || c == '\n') out_ += static_cast<char>(c);
        ++pos_;
      } else if (c == 0x20) {
        out_ += ' ';
        ++pos_;
      } else if (c < 0x7F) {
        graphic(gl_);
      } else if (c < 0xA0) {
        ++pos_;  // C1 controls other than CSI carry nothing
      } else {
        graphic(gr_);
      }
    }
    return std::move(out_);
  }

 private:
  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(in_[i]); }

  // One character of the set at pos_ (a GL byte from 0x21 or a GR byte from 0xA0).
  void graphic(const Charset& set) {
    unsigned char c = byte(pos_) & 0x7F;
    if (set.doubleByte) {
      if (pos_ + 1 >= in_.size() || (byte(pos_ + 1) & 0x7F) < 0x21 || (byte(pos_ + 1) & 0x7F) > 0x7E ||
          (byte(pos_ + 1) & 0x80) != (byte(pos_) & 0x80)) {
        appendUTF8(out_, kReplacement);
        ++pos_;
        return;
      }
      unsigned char c2 = byte(pos_ + 1) & 0x7F;
      pos_ += 2;
      std::string euc{static_cast<char>(c | 0x80), static_cast<char>(c2 | 0x80)};
      switch (set.kind) {
        case Charset::Kind::Gb2312: converters_.decode("EUC-CN", euc, out_); break;
        case Charset::Kind::JisX0208: converters_.decode("EUC-JP", euc, out_); break;
        case Charset::Kind::JisX0212: converters_.decode("EUC-JP", "\x8F" + euc, out_); break;
        case Charset::Kind::Ksc5601: converters_.decode("EUC-KR", euc, out_); break;
        default: appendUTF8(out_, kReplacement);
      }
      return;
    }
    ++pos_;
    switch (set.kind) {
      case Charset::Kind::Ascii: out_ += static_cast<char>(c); break;
      case Charset::Kind::JisRoman: appendUTF8(out_, c == 0x5C ? 0xA5 : c == 0x7E ? 0x203E : c); break;
      case Charset::Kind::JisKatakana:
        appendUTF8(out_, c >= 0x21 && c <= 0x5F ? char32_t{0xFF61} + (c - 0x21) : kReplacement);
        break;
      case Charset::Kind::Iso8859:
        if (set.part == 1) {
          appendUTF8(out_, c | 0x80);
        } else {
          converters_.decode("ISO-8859-" + std::to_string(set.part), std::string(1, static_cast<char>(c | 0x80)), out_);
        }
        break;
      default: appendUTF8(out_, kReplacement);
    }
  }

  void escape() {
    std::size_t i = pos_ + 1;
    auto at = [&](std::size_t k) -> char { return k < in_.size() ? in_[k] : '\0'; };
    char a = at(i), b = at(i + 1), f = at(i + 2);
    if (a == '(' && b) return designate(gl_, set94(b), 3);
    if (a == ')' && b) return designate(gr_, set94(b), 3);
    if (a == '-' && b) return designate(gr_, set96(b), 3);
    if (a == '$' && b == '(' && f) return designate(gl_, set94x94(f), 4);
    if (a == '$' && b == ')' && f) return designate(gr_, set94x94(f), 4);
    if (a == '$' && (b == 'A' || b == 'B' || b == 'C')) return designate(gl_, set94x94(b), 3);
    if (a == '%' && b == 'G') return utf8Segment(pos_ + 3);
    if (a == '%' && b == '/' && f >= '0' && f <= '4') return extendedSegment(pos_ + 4);
    if (a == '[') return skipControlSequence(i + 1);
    // Anything else: the escape, its intermediate bytes and its final byte carry nothing.
    while (i < in_.size() && byte(i) >= 0x20 && byte(i) <= 0x2F) ++i;
    pos_ = std::min(in_.size(), i + 1);
  }

  void designate(Charset& target, Charset set, std::size_t length) {
    target = set;
    pos_ += length;
  }

  // UTF-8 up to ESC % @ or the end; what is not well-formed becomes U+FFFD.
  void utf8Segment(std::size_t start) {
    std::size_t end = in_.find("\x1b%@", start);
    std::string_view segment = in_.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    appendWellFormed(out_, segment);
    pos_ = end == std::string_view::npos ? in_.size() : end + 3;
  }

  // ESC % / F M L, then (M - 128) * 128 + (L - 128) bytes: the name, STX, the text.
  void extendedSegment(std::size_t start) {
    if (start + 2 > in_.size()) {
      pos_ = in_.size();
      return;
    }
    std::size_t length = static_cast<std::size_t>(byte(start) & 0x7F) * 128 + (byte(start + 1) & 0x7F);
    std::string_view segment = in_.substr(start + 2, length);
    pos_ = start + 2 + segment.size();
    std::size_t stx = segment.find('\x02');
    if (stx == std::string_view::npos) return;
    std::string converter = extendedSegmentConverter(std::string(segment.substr(0, stx)));
    converters_.decode(converter, segment.substr(stx + 1), out_);
  }

  // Skips parameter and intermediate bytes up to the final byte (directionality, ESC [ or CSI).
  void skipControlSequence(std::size_t i) {
    while (i < in_.size() && !(byte(i) >= 0x40 && byte(i) <= 0x7E)) ++i;
    pos_ = std::min(in_.size(), i + 1);
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  Charset gl_ = Charset::of(Charset::Kind::Ascii);
  Charset gr_ = Charset::of(Charset::Kind::Iso8859, 1);
  Converters converters_;
  std::string out_;
};

}  // namespace

bool isWellFormedUTF8(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    std::size_t length = sequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string latin1ToUTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) appendUTF8(out, c);
  return out;
}

std::string compoundTextToUTF8(std::string_view bytes) { return CompoundTextDecoder(bytes).run(); }

std::string windowNameToUTF8(NameEncoding encoding, std::string_view bytes) {
  switch (encoding) {
    case NameEncoding::UTF8String: return std::string(bytes);
    case NameEncoding::String: return isWellFormedUTF8(bytes) ? std::string(bytes) : latin1ToUTF8(bytes);
    case NameEncoding::CompoundText: return compoundTextToUTF8(bytes);
  }
  return std::string(bytes);
}

}  // namespace zrkeel::platform::x11
