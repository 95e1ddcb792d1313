/*
 * Turns four-byte type codes into quoted six-character text and back, most significant byte first.
 */
#include "zrkeel/platform/appkit/NSHFSFileTypes.h"

std::string NSFileTypeForHFSTypeCode(OSType hfsFileTypeCode) {
  std::string text = "'";
  for (int shift = 24; shift >= 0; shift -= 8) text.push_back(static_cast<char>((hfsFileTypeCode >> shift) & 0xFF));
  text.push_back('\'');
  return text;
}

OSType NSHFSTypeCodeFromFileType(const std::string& fileTypeString) {
  if (fileTypeString.size() != 6 || fileTypeString.front() != '\'' || fileTypeString.back() != '\'') return 0;
  OSType code = 0;
  // The cast keeps bytes above 0x7F from sign-extending over the higher bits already gathered.
  for (int i = 1; i <= 4; ++i) code = (code << 8) | static_cast<unsigned char>(fileTypeString[i]);
  return code;
}
