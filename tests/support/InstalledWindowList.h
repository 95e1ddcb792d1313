#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "zrkeel/platform/coregraphics/CGWindow.h"

namespace zrkeel::testing {

// Installs a window-list backend for the test's life (the display's comes back after):
// a backend of the test's own, or a fixed list of entries.
class InstalledWindowList {
 public:
  explicit InstalledWindowList(std::shared_ptr<CGWindowListBackend> backend) {
    CGWindowListBackend::setCurrentBackend(std::move(backend));
  }
  explicit InstalledWindowList(std::vector<NSAny> entries)
      : InstalledWindowList(CGWindowListBackend::backendWithWindowList(NSArray::arrayWithObjects(std::move(entries)))) {}
  ~InstalledWindowList() { CGWindowListBackend::setCurrentBackend(nullptr); }
  InstalledWindowList(const InstalledWindowList&) = delete;
  InstalledWindowList& operator=(const InstalledWindowList&) = delete;
};

}  // namespace zrkeel::testing
