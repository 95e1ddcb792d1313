/*
 * Finds and ends the processes that were reparented to this one, working from /proc.
 * adoptedChildren lists the processes whose parent is this one and leaves out those from
 * startedChildren, and endAdoptedChildren signals and reaps what is left. Orphans arrive here only
 * after becomeSubreaper has been called.
 */
#include "tests/support/Subreaper.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ChildProcess.h"

namespace zrkeel::testing {
namespace {

// The state letter and parent of /proc/PID/stat, or state 0 when the process is gone.
struct ProcessStatus {
  char state = 0;
  pid_t parent = 0;
};

ProcessStatus statusOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return {};
  // The command name is in parentheses and may hold spaces: the fields follow the last ')'.
  std::size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  // For "42 (a) b) S 7 1" the rest is " S 7 1", which gives state S and parent 7.
  std::istringstream fields(line.substr(close + 1));
  ProcessStatus s;
  fields >> s.state >> s.parent;
  return s;
}

}  // namespace

void becomeSubreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }

std::vector<pid_t> adoptedChildren() {
  const std::vector<pid_t> except = startedChildren();
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Skips entries that are not process ids, such as "self", where parsing stops before the end
    // of the name.
    if (*end != '\0' || pid <= 0) continue;
    if (std::find(except.begin(), except.end(), pid) != except.end()) continue;
    if (statusOf(static_cast<pid_t>(pid)).parent == self) children.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return children;
}

bool processEnded(pid_t pid) {
  char state = statusOf(pid).state;
  return state == 0 || state == 'Z' || state == 'X';
}

bool waitForProcessEnd(pid_t pid, std::chrono::milliseconds timeout) {
  return waitUntil([pid] { return processEnded(pid); }, timeout);
}

void endAdoptedChildren(std::chrono::milliseconds grace) {
  std::vector<pid_t> children = adoptedChildren();
  // All are signalled before the first wait, so that they shut down side by side.
  for (pid_t pid : children) {
    if (!processEnded(pid)) kill(pid, SIGTERM);
  }
  for (pid_t pid : children) {
    if (!waitForProcessEnd(pid, grace)) kill(pid, SIGKILL);
    // Reaps zombies too, which got no signal.
    waitpid(pid, nullptr, 0);
  }
}

}  // namespace zrkeel::testing
