/*
 * Runs a program with its standard streams tied to files in a temporary folder, and reads its
 * output back once it has ended. With files instead of pipes the program cannot block on a full
 * pipe, so the caller only has to poll for its end. When the program cannot be started or runs out
 * of time, the status keeps its initial value and err says why.
 */
#include "support/PeerCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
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

}  // namespace

ToolResult runPeer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& input, std::chrono::seconds timeout) {
  ToolResult result;
  if (arguments.empty()) return result;
  TemporaryDirectory dir;
  std::string inPath = dir.file("in"), outPath = dir.file("out"), errPath = dir.file("err");
  std::ofstream(inPath, std::ios::binary) << input;
  std::vector<std::string> all = environment;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    // The "=" stays in the name, so that a setting of PATHS does not replace PATH.
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool overridden = false;
    for (const auto& s : environment) overridden = overridden || s.rfind(name, 0) == 0;
    if (!overridden) all.push_back(entry);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // argv needs writable strings, hence the copy. The pointer arrays point into args and all, so
  // neither may change before the spawn.
  std::vector<std::string> args = arguments;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : all) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.err = "cannot start " + args[0];
    return result;
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Zero means the program still runs; once it has ended, this same call reaps it and fills in
  // status.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed program, so that no zombie stays behind.
      waitpid(pid, &status, 0);
      result.err = args[0] + " did not finish in time\n";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A program ended by a signal has no exit code and gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  return result;
}

}  // namespace zrkeel::testing
