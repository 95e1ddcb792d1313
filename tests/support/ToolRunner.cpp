#include "support/ToolRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "support/ImageTesting.h"

extern char** environ;

namespace zrkeel::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The test's environment with the given settings put over it.
std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
  std::vector<std::string> all = settings;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool overridden = false;
    for (const auto& s : settings) overridden = overridden || s.rfind(name, 0) == 0;
    if (!overridden) all.push_back(entry);
  }
  return all;
}

// Runs the program with the text on its standard input (none: /dev/null) and collects
// what it printed; a program still running after the timeout is killed by its id.
ToolResult spawnAndCollect(const std::string& program, std::vector<std::string> arguments,
                           std::vector<std::string> environment, const std::optional<std::string>& input = {},
                           std::optional<std::chrono::seconds> timeout = {}) {
  ToolResult result;
  TemporaryDirectory dir;
  std::string inPath = input ? dir.file("in") : "/dev/null", outPath = dir.file("out"), errPath = dir.file("err");
  if (input) std::ofstream(inPath, std::ios::binary) << *input;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.err = "cannot start " + program;
    return result;
  }
  int status = 0;
  if (!timeout) {
    waitpid(pid, &status, 0);
  } else {
    const auto deadline = std::chrono::steady_clock::now() + *timeout;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.err = program + " did not finish in time\n";
        return result;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(outPath);
  result.err = slurp(errPath);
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
  return spawnAndCollect(tool, std::move(argv), environmentWith(environment));
}

ToolResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  if (argv.empty()) return {-1, "", "no program"};
  return spawnAndCollect(argv[0], argv, environmentWith(environment));
}

ToolResult runToolCommandLine(const std::string& arguments) {
  std::string tool = toolPath();
  if (tool.empty()) return {-1, "", "ZRKEEL_TOOL is not set"};
  // The tool's path travels as $0, so it needs no quoting.
  return spawnAndCollect("/bin/sh", {"sh", "-c", "exec \"$0\" " + arguments, tool}, environmentWith({}));
}

ToolResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return spawnAndCollect(program, std::move(argv), environmentWith(environment));
}

ToolResult runPeer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& input, std::chrono::seconds timeout) {
  if (arguments.empty()) return {};
  return spawnAndCollect(arguments[0], arguments, environmentWith(environment), input, timeout);
}

}  // namespace zrkeel::testing
