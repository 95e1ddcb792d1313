#pragma once

#include <cstddef>

// What the test's own process holds now, read from /proc/self.
namespace zrkeel::testing {

// The process's threads.
std::size_t threadCount();

struct InotifyUse {
  std::size_t instances = 0;  // inotify descriptors open
  std::size_t watches = 0;    // kernel watches over all of them
};
InotifyUse inotifyUse();

}  // namespace zrkeel::testing
