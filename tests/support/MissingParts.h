#pragma once

#include <string>

namespace zrkeel::testing {

// Skips the running test because a part of the machine it needs is missing (a program,
// a font, a display, a setting of the test runner), with one line that says which and
// why. Under CI=true a missing part hides a gap, so the skip fails instead, unless the
// README's test section lists the part under "Parts a test run may lack". Call it as
// `return skipForMissing(...)` from a test body or SetUp.
void skipForMissing(const std::string& part, const std::string& why);

// Whether the README lists the part among those a run under CI=true may lack.
bool readmeAcceptsMissing(const std::string& part);

}  // namespace zrkeel::testing
