/*
 * Sorts a subcommand's arguments into named values, flags and positional arguments, and converts
 * their text to numbers, colours and geometry. The Options constructor does the sorting in one
 * pass, and the accessors only look up what it stored. The parse functions share no state and work
 * on text alone: parseRect and parsePoint rest on parseNumbers, which splits with splitList and
 * converts each part with parseNumber. Input that does not fit ends in a UsageError that quotes it
 * or names the option.
 */
#include "Options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "zrkeel/ColorRef.h"

namespace zrkeel::cli {

namespace {

// "--a, --b, -o" for an error message: what a subcommand accepts.
std::string accepted(const std::set<std::string>& valued, const std::set<std::string>& flags) {
  // The set puts valued options and flags into one alphabetical order.
  std::set<std::string> all(valued.begin(), valued.end());
  all.insert(flags.begin(), flags.end());
  std::string text;
  for (const auto& name : all) text += (text.empty() ? "--" : ", --") + name;
  if (valued.count("output")) text += ", -o";
  return text.empty() ? "none" : text;
}

}  // namespace

// Takes off one prefix at most: "#0x12" becomes "0x12", which the callers' digit checks then
// refuse because of the x.
std::string withoutHexPrefix(const std::string& text) {
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) return text.substr(2);
  if (!text.empty() && text[0] == '#') return text.substr(1);
  return text;
}

Options::Options(const Arguments& args, const std::set<std::string>& valued,
                 const std::set<std::string>& flags) {
  // Has to run before the name is stored, since it looks for it among the stored ones. Both
  // spellings of the output share the name "output", so "--output a.png -o b.png" is caught too.
  auto once = [&](const std::string& name, const std::string& spelled) {
    if (has(name)) throw UsageError("option " + spelled + " given twice");
  };
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is too short to count as dashed and becomes positional. The length test also
    // guarantees that a[1] exists in the next condition.
    const bool dashed = a.size() > 1 && a[0] == '-';
    if (optionsEnded || !dashed || std::isdigit(static_cast<unsigned char>(a[1])) || a[1] == '.') {
      positional_.push_back(a);
      positionalPlaces_.push_back(i);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a.rfind("--", 0) == 0) {
      std::string name = a.substr(2);
      std::optional<std::string> attached;
      // Splits at the first equals sign, so "--title=a=b" gives the value "a=b". "--title="
      // attaches an empty value, which differs from attaching none.
      if (auto equals = name.find('='); equals != std::string::npos) {
        attached = name.substr(equals + 1);
        name.resize(equals);
      }
      if (name.empty() || name[0] == '-') throw UsageError("bad option '" + a + "': options are --name or --name=VALUE");
      if (valued.count(name)) {
        // The next argument is taken as the value whatever it looks like, even when it starts with
        // a dash.
        if (!attached && i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
        once(name, "--" + name);
        // Moving i on here keeps the value from being read again as an argument of its own, and
        // makes the place below that of the value: 1 for "--size 4x4" at the start, but 0 for
        // "--size=4x4".
        values_[name] = attached ? *attached : args[++i];
        places_[name] = i;
      } else if (flags.count(name)) {
        if (attached) throw UsageError("option --" + name + " takes no value");
        once(name, "--" + name);
        flags_.insert(name);
        places_[name] = i;
      } else {
        throw UsageError("unknown option --" + name + " (options: " + accepted(valued, flags) + ")");
      }
    } else if (a == "-o" && valued.count("output")) {
      if (i + 1 >= args.size()) throw UsageError("option -o needs a value");
      once("output", "-o (or --output)");
      values_["output"] = args[++i];
      places_["output"] = i;
    } else if (a.rfind("-o", 0) == 0 && valued.count("output")) {
      // Reached by "-oout.png" and "-o=out.png"; a subcommand without an output reports them as
      // unknown options instead.
      throw UsageError("bad option '" + a + "': write -o FILE or --output=FILE");
    } else {
      throw UsageError("unknown option '" + a + "' (options: " + accepted(valued, flags) +
                       "; put -- before an argument that starts with a dash)");
    }
  }
  // Checked after the loop, so that a bad option anywhere on the line is reported before a bad
  // output name.
  if (auto output = value("output")) checkPNGName(*output);
}

// An option that was not given yields npos, the largest size_t, and would sort behind those that
// were.
std::size_t Options::placeOf(const std::string& name) const {
  auto it = places_.find(name);
  return it == places_.end() ? std::string::npos : it->second;
}

// The base name must be longer than the extension itself: "out/A.PNG" passes, "out/.png" does not.
void checkPNGName(const std::string& path) {
  std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (extension != ".png" || base.size() <= 4) {
    throw UsageError("bad output name '" + path + "': the tool writes PNG files only, name one FILE.png");
  }
}

// Finds options with values only; for a flag it returns nullopt even when has() is true.
std::optional<std::string> Options::value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// An empty value, as in "--name=", counts as given.
std::string Options::required(const std::string& name) const {
  auto v = value(name);
  if (!v) throw UsageError("missing option --" + name);
  return *v;
}

double parseNumber(const std::string& text, const std::string& what) {
  char* end = nullptr;
  // Cleared first because strtod sets errno on a range error but leaves an older value in place on
  // success.
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // The end check refuses trailing text such as "12px", ERANGE refuses 1e999, and isfinite refuses
  // "inf" and "nan", which strtod itself accepts.
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
    throw UsageError("bad " + what + " '" + text + "': expected a number");
  }
  return v;
}

std::uint64_t parseUnsigned(const std::string& text, const std::string& what) {
  char* end = nullptr;
  errno = 0;
  // strtoull would turn "-1" into 18446744073709551615 without an error, so a leading minus is
  // refused before the call.
  if (text.empty() || text[0] == '-') throw UsageError("bad " + what + " '" + text + "': expected a whole number");
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) {
    throw UsageError("bad " + what + " '" + text + "': expected a whole number");
  }
  return v;
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  // getline gives no empty last part after a final comma, so "a," needs this to become "a" and "".
  // An empty text yields no parts at all.
  if (!text.empty() && text.back() == ',') parts.emplace_back();
  return parts;
}

std::vector<double> parseNumbers(const std::string& text, std::size_t count, const std::string& what,
                                 const std::string& example) {
  std::vector<double> values;
  // An empty part, as in "1,,2", fails here as a bad number before the count is looked at.
  for (const auto& part : splitList(text)) values.push_back(parseNumber(part, what + " value"));
  if (values.size() != count) {
    throw UsageError("bad " + what + " '" + text + "': expected " + std::to_string(count) +
                     " numbers, for example " + example);
  }
  return values;
}

// The signs of width and height are not checked.
CGRect parseRect(const std::string& text, const std::string& what, const std::string& example) {
  auto v = parseNumbers(text, 4, what, example);
  return {{v[0], v[1]}, {v[2], v[3]}};
}

CGSize parseSize(const std::string& text) {
  // The first x separates: "0x10x5" splits into "0" and "10x5", whose height is then refused.
  auto x = text.find('x');
  if (x == std::string::npos) throw UsageError("bad size '" + text + "': expected WxH, for example 64x64");
  double w = parseNumber(text.substr(0, x), "width");
  double h = parseNumber(text.substr(x + 1), "height");
  if (w <= 0 || h <= 0) throw UsageError("bad size '" + text + "': width and height must be positive");
  return {w, h};
}

std::uint64_t parseHex(const std::string& text, const std::string& what) {
  std::string digits = withoutHexPrefix(text);
  // Sixteen digits are 64 bits, so the conversion below cannot overflow. The digits are checked
  // one by one because strtoull would also take a sign or leading spaces.
  bool ok = !digits.empty() && digits.size() <= 16;
  for (char c : digits) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
  if (!ok) {
    throw UsageError("bad " + what + " '" + text + "': expected hexadecimal digits, for example 3366CC or 0x3366CC");
  }
  return std::strtoull(digits.c_str(), nullptr, 16);
}

CGPoint parsePoint(const std::string& text, const std::string& what) {
  auto v = parseNumbers(text, 2, what, "8,8");
  return {v[0], v[1]};
}

std::uint32_t parseHexColor(const std::string& text) {
  std::string digits = withoutHexPrefix(text);
  // Exactly six digits keep the value at or below 0xFFFFFF, within 32 bits.
  bool ok = digits.size() == 6;
  for (char c : digits) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
  if (!ok) throw UsageError("bad colour '" + text + "': expected six hexadecimal digits, for example 0x3366CC");
  return static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

std::shared_ptr<NSColor> parseColor(const std::string& text) {
  std::string digits = withoutHexPrefix(text);
  bool ok = digits.size() == 6 || digits.size() == 8;
  for (char c : digits) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
  if (!ok) throw UsageError("bad colour '" + text + "': expected RRGGBB or RRGGBBAA, for example 3366CC80");
  unsigned long rgb = std::strtoul(digits.substr(0, 6).c_str(), nullptr, 16);
  // The last two digits are the opacity in 255ths: "3366CC80" gives 128 / 255, about 0.5. Six
  // digits mean opaque.
  double alpha = digits.size() == 8 ? std::strtoul(digits.substr(6).c_str(), nullptr, 16) / 255.0 : 1.0;
  return ColorRef::colorWithHexBGR(rgb, alpha);
}

}  // namespace zrkeel::cli
