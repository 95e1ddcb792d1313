#include "platform/detail/x11/X11WindowNames.h"

#include <gtest/gtest.h>

namespace {

using zrkeel::platform::x11::compoundTextToUTF8;
using zrkeel::platform::x11::isWellFormedUTF8;
using zrkeel::platform::x11::latin1ToUTF8;
using zrkeel::platform::x11::NameEncoding;
using zrkeel::platform::x11::windowNameToUTF8;

TEST(X11WindowNames, TellsWellFormedUTF8) {
  for (const char* good : {"", "ascii", "caf\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf",
                           "\xed\x9f\xbf", "\xee\x80\x80"}) {
    EXPECT_TRUE(isWellFormedUTF8(good)) << good;
  }
  for (const char* bad : {"caf\xe9", "\x80", "\xc0\xaf", "\xc1\xbf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf0\x8f\xbf\xbf",
                          "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xe2\x82", "\xff", "a\xc3"}) {
    EXPECT_FALSE(isWellFormedUTF8(bad)) << bad;
  }
}

TEST(X11WindowNames, ReadsStringAsLatin1UnlessItIsUTF8) {
  EXPECT_EQ(latin1ToUTF8("caf\xe9 \xff"), "caf\xc3\xa9 \xc3\xbf");
  EXPECT_EQ(windowNameToUTF8(NameEncoding::String, "caf\xe9"), "caf\xc3\xa9");
  // What an Xt client in the C locale writes: UTF-8 bytes under STRING.
  EXPECT_EQ(windowNameToUTF8(NameEncoding::String, "na\xc3\xafve"), "na\xc3\xafve");
  EXPECT_EQ(windowNameToUTF8(NameEncoding::String, "plain"), "plain");
  EXPECT_EQ(windowNameToUTF8(NameEncoding::String, ""), "");
  // UTF8_STRING is passed on as it is, ill-formed bytes included.
  EXPECT_EQ(windowNameToUTF8(NameEncoding::UTF8String, "caf\xe9"), "caf\xe9");
}

struct CompoundCase {
  const char* bytes;
  const char* utf8;
};

TEST(X11WindowNames, DecodesCompoundText) {
  // The first seven are what Xlib's Xutf8TextListToTextProperty (XCompoundTextStyle) writes.
  const CompoundCase cases[] = {
      {"caf\xe9", "caf\xc3\xa9"},
      {"\x1b\x2d\x46\xd9\x6d\x65\x67\x61", "\xce\xa9mega"},
      {"\x1b\x24\x28\x42\x46\x7c\x4b\x5c\x38\x6c", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
      {"\x1b\x24\x28\x43\x47\x51\x31\x39\x3e\x6e\x1b\x28\x42\x20\x74\x65\x78\x74",
       "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 text"},
      {"\x1b\x2d\x62\xa4\x20\x65\x75\x72\x6f", "\xe2\x82\xac euro"},
      {"\x1b\x2d\x4c\xbf\xe0\xd8\xd2\xd5\xe2", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
      {"\x1b\x25\x47\xe1\xba\x9e\xdf\xb7\x1b\x25\x40", "\xe1\xba\x9e\xdf\xb7"},
      // GB 2312 and JIS X0208 in GR, then back to Latin-1 in GR.
      {"\x1b$)A\xb0\xa1\x1b$)B\xb0\xa1\x1b-A\xe9", "\xe5\x95\x8a\xe4\xba\x9c\xc3\xa9"},
      // JIS X0201: the yen sign and overline of the Roman half, a half-width katakana.
      {"\x1b(J\\~\x1b)I\xb1", "\xc2\xa5\xe2\x80\xbe\xef\xbd\xb1"},
      // Directionality controls carry nothing; tab and newline stay.
      {"\x9b\x31]a\tb\nc\x9b]", "a\tb\nc"},
      // An extended segment of ISO 8859-15 and one of ISO 10646-1 (UCS-2, big-endian).
      {"\x1b%/1\x80\x8diso8859-15\x02\xa4\xbd", "\xe2\x82\xac\xc5\x93"},
      {"\x1b%/2\x80\x8diso10646-1\x02\x20\xac", "\xe2\x82\xac"},
      // Sets that the decoder does not know, and a double-byte character cut off.
      {"\x1b$(Z\x21\x21!", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\x1b$(B\x30", "\xef\xbf\xbd"},
      {"\x1b", ""},
      {"\x1b%/1\x80", ""},
      // A UTF-8 segment with ill-formed bytes: one U+FFFD for each maximal ill-formed part
      // (a cut-off sequence is one, each byte of an encoded surrogate another).
      {"\x1b%G\xff", "\xef\xbf\xbd"},
      {"\x1b%Ga\xc3\x1b%@b", "a\xef\xbf\xbd" "b"},
      {"\x1b%G\xe2\x82\xe2\x82\xac\xed\xa0\x80\xf0\x9f\x98", "\xef\xbf\xbd\xe2\x82\xac\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(compoundTextToUTF8(c.bytes), c.utf8) << c.bytes;
  EXPECT_EQ(windowNameToUTF8(NameEncoding::CompoundText, "\x1b-A\xe9"), "\xc3\xa9");
}

}  // namespace
