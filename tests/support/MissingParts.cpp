/*
 * Decides whether a missing part skips the running test or fails it: outside CI it skips, and
 * under CI only if the README lists the part under one heading.
 */
#include "tests/support/MissingParts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

namespace zrkeel::testing {
namespace {

constexpr const char* kHeading = "### Parts a test run may lack";

bool underCI() {
  const char* ci = std::getenv("CI");
  return ci && (std::string(ci) == "true" || std::string(ci) == "1");
}

// The names in backquotes that start the README's list items under the heading, up to
// the next heading.
std::set<std::string> partsTheReadmeAccepts() {
  std::set<std::string> parts;
  std::ifstream readme(ZRKEEL_README_PATH);
  std::string line;
  bool inSection = false;
  while (std::getline(readme, line)) {
    if (line.rfind('#', 0) == 0) {
      inSection = line == kHeading;
      continue;
    }
    if (!inSection || line.rfind("- `", 0) != 0) continue;
    // Index 3 is just past the dash, space and backquote; an item without a closing backquote is
    // ignored.
    const auto end = line.find('`', 3);
    if (end != std::string::npos) parts.insert(line.substr(3, end - 3));
  }
  return parts;
}

}  // namespace

bool readmeAcceptsMissing(const std::string& part) {
  // Read once per process; a README that cannot be opened gives an empty set, so nothing is
  // accepted.
  static const std::set<std::string> accepted = partsTheReadmeAccepts();
  return accepted.count(part) != 0;
}

void skipForMissing(const std::string& part, const std::string& why) {
  if (!underCI() || readmeAcceptsMissing(part)) GTEST_SKIP() << part << " is missing: " << why;
  // Adding 4 drops the hashes and the space from the heading.
  FAIL() << part << " is missing: " << why << ". Under CI=true that fails: provide it, or list `" << part
         << "` under \"" << (kHeading + 4) << "\" in README.md.";
}

}  // namespace zrkeel::testing
