#pragma once

#include <cstdint>

// The scalar types of the platform's file and icon services.
using OSErr = std::int16_t;
using OSStatus = std::int32_t;
using SInt16 = std::int16_t;
using UniChar = char16_t;
using UniCharCount = unsigned long;
using FourCharCode = std::uint32_t;
using OSType = FourCharCode;
using FSVolumeRefNum = std::int16_t;

// A four-character code from its four characters, read as a 32-bit big-endian number:
// FourCharCodeFromText("docu") is 0x646F6375.
constexpr FourCharCode FourCharCodeFromText(const char (&text)[5]) noexcept {
  return (FourCharCode{static_cast<unsigned char>(text[0])} << 24) |
         (FourCharCode{static_cast<unsigned char>(text[1])} << 16) |
         (FourCharCode{static_cast<unsigned char>(text[2])} << 8) | FourCharCode{static_cast<unsigned char>(text[3])};
}

inline constexpr OSErr noErr = 0;
inline constexpr OSErr paramErr = -50;
inline constexpr OSErr fnfErr = -43;
