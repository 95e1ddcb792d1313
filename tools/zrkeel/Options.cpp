#include "Options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace zrkeel::cli {

Options::Options(const Arguments& args, const std::set<std::string>& valued,
                 const std::set<std::string>& flags) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.rfind("--", 0) == 0) {
      std::string name = a.substr(2);
      if (valued.count(name)) {
        if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
        values_[name] = args[++i];
      } else if (flags.count(name)) {
        flags_.insert(name);
      } else {
        throw UsageError("unknown option --" + name);
      }
    } else if (a == "-o" && valued.count("output")) {
      if (i + 1 >= args.size()) throw UsageError("option -o needs a value");
      values_["output"] = args[++i];
    } else {
      positional_.push_back(a);
    }
  }
}

std::optional<std::string> Options::value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Options::required(const std::string& name) const {
  auto v = value(name);
  if (!v) throw UsageError("missing option --" + name);
  return *v;
}

double parseNumber(const std::string& text, const std::string& what) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
    throw UsageError("bad " + what + " '" + text + "': expected a number");
  }
  return v;
}

std::uint64_t parseUnsigned(const std::string& text, const std::string& what) {
  char* end = nullptr;
  errno = 0;
  if (text.empty() || text[0] == '-') throw UsageError("bad " + what + " '" + text + "': expected a whole number");
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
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
  if (!text.empty() && text.back() == ',') parts.emplace_back();
  return parts;
}

std::vector<double> parseNumbers(const std::string& text, std::size_t count, const std::string& what,
                                 const std::string& example) {
  std::vector<double> values;
  for (const auto& part : splitList(text)) values.push_back(parseNumber(part, what + " value"));
  if (values.size() != count) {
    throw UsageError("bad " + what + " '" + text + "': expected " + std::to_string(count) +
                     " numbers, for example " + example);
  }
  return values;
}

CGRect parseRect(const std::string& text, const std::string& what, const std::string& example) {
  auto v = parseNumbers(text, 4, what, example);
  return {{v[0], v[1]}, {v[2], v[3]}};
}

CGSize parseSize(const std::string& text) {
  auto x = text.find('x');
  if (x == std::string::npos) throw UsageError("bad size '" + text + "': expected WxH, for example 64x64");
  double w = parseNumber(text.substr(0, x), "width");
  double h = parseNumber(text.substr(x + 1), "height");
  if (w <= 0 || h <= 0) throw UsageError("bad size '" + text + "': width and height must be positive");
  return {w, h};
}

std::uint32_t parseHexColor(const std::string& text) {
  std::string digits = text;
  if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) digits = digits.substr(2);
  else if (!digits.empty() && digits[0] == '#') digits = digits.substr(1);
  bool ok = digits.size() == 6;
  for (char c : digits) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
  if (!ok) throw UsageError("bad colour '" + text + "': expected six hexadecimal digits, for example 0x3366CC");
  return static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

}  // namespace zrkeel::cli
