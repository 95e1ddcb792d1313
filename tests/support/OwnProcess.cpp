/*
 * Counts this process's threads, inotify instances and watches by listing folders under
 * /proc/self. An error while listing ends the loop, and what was counted up to then is returned.
 */
#include "tests/support/OwnProcess.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace zrkeel::testing {

std::size_t threadCount() {
  std::size_t count = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return count;
}

InotifyUse inotifyUse() {
  InotifyUse use;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code linkError;
    // A link that cannot be read gives an empty path, so it is passed over too.
    if (std::filesystem::read_symlink(it->path(), linkError).string() != "anon_inode:inotify") continue;
    ++use.instances;
    std::ifstream info("/proc/self/fdinfo/" + it->path().filename().string());
    for (std::string line; std::getline(info, line);) {
      // The kernel writes one such line for each watch of the instance.
      if (line.rfind("inotify wd:", 0) == 0) ++use.watches;
    }
  }
  return use;
}

}  // namespace zrkeel::testing
