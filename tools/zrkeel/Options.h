#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Command.h"
#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/geometry/CGGeometry.h"

namespace zrkeel::cli {

// Options of the form --name VALUE, --name=VALUE and --flag, and positional arguments,
// checked against what a subcommand accepts; anything else is a UsageError: an unknown
// option, an option given twice, a single-dash form other than -o FILE (-o=FILE, -x).
// An argument that starts with a dash and a digit (-1280,0,1280,1024) is positional.
// "--" ends the options: every argument after it is positional, however it starts. The
// output (-o or --output) must name a .png file.
class Options {
 public:
  Options(const Arguments& args, const std::set<std::string>& valued,
          const std::set<std::string>& flags);

  bool has(const std::string& name) const { return values_.count(name) || flags_.count(name); }
  std::optional<std::string> value(const std::string& name) const;
  std::string required(const std::string& name) const;
  const Arguments& positional() const { return positional_; }

  // Where an option's value or a positional argument stood among the arguments, to
  // handle them in the order given.
  std::size_t placeOf(const std::string& name) const;
  std::size_t placeOfPositional(std::size_t index) const { return positionalPlaces_.at(index); }

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, std::size_t> places_;
  std::set<std::string> flags_;
  Arguments positional_;
  std::vector<std::size_t> positionalPlaces_;
};

// An output name must end in .png (in any case): the tool writes nothing else.
void checkPNGName(const std::string& path);

// Parsers that throw UsageError with a message naming the bad text.
double parseNumber(const std::string& text, const std::string& what);
std::uint64_t parseUnsigned(const std::string& text, const std::string& what);
// The digits of a hexadecimal text, without a 0x, 0X or # in front.
std::string withoutHexPrefix(const std::string& text);
// A hexadecimal value of up to 16 digits, with or without 0x or # in front.
std::uint64_t parseHex(const std::string& text, const std::string& what);
// The comma-separated parts of a text ("a,b,c"); empty parts are kept.
std::vector<std::string> splitList(const std::string& text);
// Exactly count comma-separated numbers, for example "X,Y,W,H"; example shows the form.
std::vector<double> parseNumbers(const std::string& text, std::size_t count, const std::string& what,
                                 const std::string& example);
// "X,Y,W,H".
CGRect parseRect(const std::string& text, const std::string& what, const std::string& example);
// "X,Y".
CGPoint parsePoint(const std::string& text, const std::string& what);
// "WxH", for example 64x64 or 128x102.4.
CGSize parseSize(const std::string& text);
// A packed colour written 0xRRGGBB, #RRGGBB or RRGGBB (six hexadecimal digits).
std::uint32_t parseHexColor(const std::string& text);
// RRGGBB or RRGGBBAA, with an optional # or 0x in front, as a calibrated colour.
std::shared_ptr<NSColor> parseColor(const std::string& text);

}  // namespace zrkeel::cli
