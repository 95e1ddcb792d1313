// The work an icon's SVG may ask for, counted before librsvg draws it.
#include "platform/iconservices/detail/SvgWorkBound.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zrkeel::platform::iconservices::kMaximumSvgBytes;
using zrkeel::platform::iconservices::svgElementInstances;
using zrkeel::platform::iconservices::svgWithinWorkBound;

// Wraps the content in a 16 by 16 root. The prologue goes before the root element, the one place
// where XML allows a DOCTYPE, which the entity cases need.
std::string svg(const std::string& content, const std::string& prologue = "") {
  return prologue +
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"16\" "
         "height=\"16\">" +
         content + "</svg>";
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// fan^levels squares through <use> elements, each level using the one below fan times.
std::string usedSquares(int levels, int fan) {
  // The base square lies in defs, so it is not drawn by itself; it counts through the uses that
  // lead to it.
  std::string content = "<defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
  for (int level = 1; level <= levels; ++level) {
    // With 3 levels and a fan of 10, l1 uses l0 ten times, l2 uses l1 ten times and l3 uses l2 ten
    // times, so a document of some 30 uses asks for 1,000 squares.
    content += "<g id=\"l" + std::to_string(level) + "\">" +
               repeated("<use xlink:href=\"#l" + std::to_string(level - 1) + "\"/>", fan) + "</g>";
  }
  // The one use outside defs, which sets the whole chain going.
  return svg(content + "</defs><use xlink:href=\"#l" + std::to_string(levels) + "\"/>");
}

// Applies a filter with the given primitive to a single square, so cases built with it differ in
// the primitive alone.
std::string filtered(const std::string& primitive) {
  return svg("<filter id=\"f\">" + primitive + "</filter><rect width=\"16\" height=\"16\" filter=\"url(#f)\"/>");
}

// Most cases come in pairs that differ in amount or in kind, one within the bound and one beyond
// it. A change to how work is counted should move neither side.
TEST(SvgWorkBound, DocumentsWithinAndBeyondTheBound) {
  struct Case {
    const char* what;
    std::string document;
    bool within;
  };
  // The string ends in a space, so appending "1" makes a 401st value instead of lengthening the
  // last one.
  const std::string kernel400 = repeated("1 ", 400);
  // The amounts multiply: 8^6 is 262,144 squares, and 200 references to an entity of 200 squares
  // make 40,000. The order of 21 comes with a single matrix value, so the order must be judged by
  // itself (21 x 21 = 441). A pattern is refused where a gradient passes, though both are reached
  // through a style sheet. The truncated text is cut at 60 characters, still inside the root's
  // start tag.
  const Case cases[] = {
      {"a square", svg("<rect width=\"12\" height=\"12\" fill=\"red\"/>"), true},
      {"1,000 squares through uses", usedSquares(3, 10), true},
      {"10^7 squares through uses", usedSquares(7, 10), false},
      {"262,144 squares through uses", usedSquares(6, 8), false},
      {"20,001 squares side by side", svg(repeated("<rect width=\"1\" height=\"1\"/>", 20001)), false},
      {"a use of its own group", svg("<g id=\"g\"><use xlink:href=\"#g\"/></g>"), false},
      {"two uses of each other", svg("<use id=\"a\" xlink:href=\"#b\"/><use id=\"b\" xlink:href=\"#a\"/>"), false},
      {"a use of nothing", svg("<use xlink:href=\"#nowhere\"/>"), true},
      {"a gradient's fill", svg("<linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient>"
                                "<rect width=\"9\" height=\"9\" fill=\"url(#g)\"/>"), true},
      {"a gradient from a style sheet", svg("<style>.a { fill: url(#g) }</style><linearGradient id=\"g\"/>"
                                            "<rect class=\"a\" width=\"9\" height=\"9\"/>"), true},
      {"a pattern from a style sheet", svg("<style>rect { fill: url( '#p' ) }</style><pattern id=\"p\">"
                                           "<rect width=\"1\" height=\"1\"/></pattern><rect width=\"9\" height=\"9\"/>"),
       false},
      {"a marker on 30 points", svg("<marker id=\"m\"><circle r=\"1\"/></marker>"
                                    "<path d=\"" + repeated("L 1 2 ", 15) + "\" marker-mid=\"url(#m)\"/>"), true},
      {"a marker on 20,000 points", svg("<marker id=\"m\"><circle r=\"1\"/></marker>"
                                        "<path d=\"" + repeated("L 1 2 ", 10000) + "\" style=\"marker-mid:url(#m)\"/>"),
       false},
      {"a blur", filtered("<feGaussianBlur stdDeviation=\"2\"/>"), true},
      {"100 blurred squares", svg("<filter id=\"f\"><feGaussianBlur stdDeviation=\"2\"/></filter>" +
                                  repeated("<rect width=\"9\" height=\"9\" filter=\"url(#f)\"/>", 100)), false},
      {"turbulence of 4 octaves", filtered("<feTurbulence baseFrequency=\"0.1\" numOctaves=\"4\"/>"), true},
      {"turbulence of 1,000 octaves", filtered("<feTurbulence baseFrequency=\"0.1\" numOctaves=\"1000\"/>"), false},
      // librsvg 2.54 aborts the process on a kernel of more than 400 values.
      {"a kernel of 400 values", filtered("<feConvolveMatrix order=\"20\" kernelMatrix=\"" + kernel400 + "\"/>"), true},
      {"a kernel of 401 values", filtered("<feConvolveMatrix order=\"401 1\" kernelMatrix=\"" + kernel400 + "1\"/>"),
       false},
      {"an order of 21 x 21", filtered("<feConvolveMatrix order=\"21\" kernelMatrix=\"1\"/>"), false},
      {"a line of text", svg("<text>Hello, world</text>"), true},
      {"12,000 characters of text", svg("<text>" + repeated("Hello world ", 1000) + "</text>"), false},
      {"an entity of a few words", svg("<text>&w;</text>", "<!DOCTYPE svg [<!ENTITY w \"few words\">]>"), true},
      {"an entity of 40,000 squares", svg(repeated("&s;", 200),
                                          "<!DOCTYPE svg [<!ENTITY s \"" + repeated("<rect/>", 200) + "\">]>"),
       false},
      {"an entity from another file", svg("<text>&x;</text>", "<!DOCTYPE svg [<!ENTITY x SYSTEM \"/etc/hostname\">]>"),
       false},
      {"truncated", svg("<rect width=\"12\"").substr(0, 60), false},
      {"empty", "", false},
      {"not XML", "\x89PNG\r\n\x1a\n", false},
  };
  for (const Case& c : cases) {
    // On a mismatch the message gives the number of instances, with -1 standing for a document
    // that yields no count.
    EXPECT_EQ(svgWithinWorkBound(c.document), c.within)
        << c.what << ": " << svgElementInstances(c.document).value_or(-1) << " instances";
  }
}

TEST(SvgWorkBound, FilesBeyondAMebibyteAreRefusedUnread) {
  const std::string square = svg("<rect width=\"12\" height=\"12\"/>");
  // XML allows spaces after the root element, so the padded document stays well-formed and costs
  // no more to draw. It is exactly kMaximumSvgBytes long, and the limit itself is still accepted.
  std::string padded = square + std::string(kMaximumSvgBytes - square.size(), ' ');
  EXPECT_TRUE(svgWithinWorkBound(padded));
  // One byte more is the only difference, so the refusal can come from the size alone.
  padded.push_back(' ');
  EXPECT_FALSE(svgWithinWorkBound(padded));
}

}  // namespace
