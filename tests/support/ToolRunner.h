#pragma once

#include <chrono>
#include <string>
#include <vector>

// Runs the zrkeel tool (its path comes from ZRKEEL_TOOL, set by the test runner) and
// collects what it printed.
namespace zrkeel::testing {

struct ToolResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// The path of the tool, or empty when the test runner did not set it.
std::string toolPath();

// environment holds NAME=VALUE settings for the tool alone, over the test's own.
ToolResult runTool(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});

// Runs a program (argv[0] is its path) the same way.
ToolResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});

// The same with the arguments written as a shell user types them (quotes and all).
ToolResult runToolCommandLine(const std::string& arguments);

// Runs another program (a path, or a name looked up on PATH) the same way.
ToolResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});

// Runs a peer program (khal, vdirsyncer, curl) the way a shell user would, with settings
// of the test's own over its environment, a text on its standard input, and a bounded
// wait: a program still running after the timeout is killed by its process id.
ToolResult runPeer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                   const std::string& input = {}, std::chrono::seconds timeout = std::chrono::seconds(60));

}  // namespace zrkeel::testing
