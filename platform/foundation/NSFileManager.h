#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"

// Questions about the file system. Thread-safe.
class ZR_EXPORT NSFileManager : public NSObject {
 public:
  NSFileManager() = default;

  // The process's shared file manager.
  static std::shared_ptr<NSFileManager> defaultManager();

  // Whether an item exists at the path, following symbolic links (a link to nothing
  // does not count). False for an empty path.
  bool fileExistsAtPath(const std::string& path) const;
  // The same, and whether the item is a directory; *isDirectory is left alone when
  // nothing exists there.
  bool fileExistsAtPath(const std::string& path, bool* isDirectory) const;
};
