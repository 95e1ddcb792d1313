#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/ToolRunner.h"

// Runs a peer program (khal, vdirsyncer, curl) the way a shell user would, with settings
// of the test's own over its environment, a text on its standard input, and a bounded
// wait: a program still running after the timeout is killed by its process id.
namespace zrkeel::testing {

ToolResult runPeer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                   const std::string& input = {}, std::chrono::seconds timeout = std::chrono::seconds(60));

}  // namespace zrkeel::testing
