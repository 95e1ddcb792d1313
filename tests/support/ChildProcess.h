#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Starting, waiting for and stopping the programs that tests run beside the library
// (servers, peers, the tool), always by process id.
namespace zrkeel::testing {

// Where one of a child's standard streams comes from or goes to.
struct ChildStream {
  std::string path = "/dev/null";  // opened read-only for input, created and truncated for output
  int fd = -1;                     // a descriptor of ours instead, when set
};

struct ChildSetup {
  ChildStream input, output, error;
  std::vector<std::pair<int, int>> moreFds;  // descriptors of ours (first) handed on as (second)
  std::vector<std::string> environment;      // NAME=VALUE over our environment; a bare NAME unsets it
};

// The test's environment with the settings of ChildSetup::environment put over it.
std::vector<std::string> environmentWith(const std::vector<std::string>& settings);

// Starts argv[0] (a path, or a name looked up on PATH); -1 when it could not be started.
pid_t startChild(const std::vector<std::string>& argv, const ChildSetup& setup = {});

// Waits for the child to end and answers its wait status; a child still running after
// the timeout is killed, and the answer is absent.
std::optional<int> waitForChild(pid_t pid, std::chrono::milliseconds timeout);

// The first line a child writes to the pipe of ours (a server's address or display
// number, once it is ready), without its line feed, read for at most the timeout;
// absent when no whole line came in time or the pipe closed first.
std::optional<std::string> readLineFrom(int fd, std::chrono::milliseconds timeout);

// Asks the child to end (SIGTERM), kills it when it has not within two seconds, and
// sets pid to -1. Nothing happens for a pid of 0 or less.
void stopChild(pid_t& pid);

// The children started through startChild that have not been waited for yet.
std::vector<pid_t> startedChildren();

}  // namespace zrkeel::testing
