/*
 * Runs programs for tests and returns their exit status and output as a ToolResult. The public
 * functions only build the argument list and pass it to spawnAndCollect, which starts the child
 * with its streams tied to files in a temporary folder, waits for it and reads the files back. A
 * status of -1 covers a program that could not start, was ended by a signal or ran out of time.
 */
#include "tests/support/ToolRunner.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/ImageTesting.h"

namespace zrkeel::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the program with the text on its standard input (none: /dev/null) and collects
// what it printed; a program still running after the timeout is killed by its id.
ToolResult spawnAndCollect(std::vector<std::string> arguments, std::vector<std::string> environment,
                           const std::optional<std::string>& input = {},
                           std::optional<std::chrono::seconds> timeout = {}) {
  ToolResult result;
  TemporaryDirectory dir;
  ChildSetup setup;
  if (input) {
    setup.input.path = dir.file("in");
    std::ofstream(setup.input.path, std::ios::binary) << *input;
  }
  // Files rather than pipes: nothing is read until the child has ended, and a full pipe would
  // leave both sides waiting for each other.
  setup.output.path = dir.file("out");
  setup.error.path = dir.file("err");
  setup.environment = std::move(environment);
  const pid_t pid = startChild(arguments, setup);
  if (pid <= 0) {
    result.err = "cannot start " + arguments[0];
    return result;
  }
  int status = 0;
  if (!timeout) {
    waitpid(pid, &status, 0);
  } else if (std::optional<int> ended = waitForChild(pid, *timeout)) {
    status = *ended;
  } else {
    // Returns before the output files are read, so what the program had printed so far is dropped
    // and status stays -1.
    result.err = arguments[0] + " did not finish in time\n";
    return result;
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(setup.output.path);
  result.err = slurp(setup.error.path);
  return result;
}

}  // namespace

std::string toolPath() {
  const char* tool = std::getenv("ZRKEEL_TOOL");
  return tool ? tool : "";
}

ToolResult runTool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  std::string tool = toolPath();
  if (tool.empty()) return {-1, "", "ZRKEEL_TOOL is not set"};
  std::vector<std::string> argv{tool};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return spawnAndCollect(std::move(argv), environment);
}

ToolResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  if (argv.empty()) return {-1, "", "no program"};
  return spawnAndCollect(argv, environment);
}

// The shell parses only the arguments, so list "a b" arrives as two of them. exec replaces the
// shell with the tool, whose exit status is then the one collected.
ToolResult runToolCommandLine(const std::string& arguments) {
  std::string tool = toolPath();
  if (tool.empty()) return {-1, "", "ZRKEEL_TOOL is not set"};
  // The tool's path travels as $0, so it needs no quoting.
  return spawnAndCollect({"/bin/sh", "-c", "exec \"$0\" " + arguments, tool}, {});
}

ToolResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return spawnAndCollect(std::move(argv), environment);
}

ToolResult runPeer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& input, std::chrono::seconds timeout) {
  if (arguments.empty()) return {};
  // The input is passed even when empty, so the peer then reads an empty file and not /dev/null.
  return spawnAndCollect(arguments, environment, input, timeout);
}

}  // namespace zrkeel::testing
