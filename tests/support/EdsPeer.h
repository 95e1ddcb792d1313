#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/PrivateEds.h"

// The program the tests judge Evolution Data Server with: eds_peer.py, a second client
// of the private EDS's bus over EDS's introspection bindings, run with Debian's own
// python3 (never one a version manager puts first on PATH). It reads one JSON request
// a line and answers each with one JSON line; the requests are described in the program.
namespace zrkeel::testing {

struct EdsPeerResult {
  int status = -1;
  std::vector<std::string> answers;  // one JSON text per request
  std::string err;
};

EdsPeerResult runEdsPeer(const PrivateEds& eds, const std::vector<std::string>& requests,
                         std::chrono::seconds timeout = std::chrono::seconds(60));

}  // namespace zrkeel::testing
