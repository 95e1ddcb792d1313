#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/appkit/NSImage.h"

namespace zrkeel::platform::appkit {

// The icon NSWorkspace::iconForFile gives the item at the path, or null when no item is
// there: one query of the item, for callers that would otherwise check first.
std::shared_ptr<NSImage> iconForItemAtPath(const std::string& path);

}  // namespace zrkeel::platform::appkit
