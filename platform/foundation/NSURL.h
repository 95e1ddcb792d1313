#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"

// A URL; only file URLs are made here.
class ZR_EXPORT NSURL : public NSObject {
 public:
  explicit NSURL(std::string path) : path_(std::move(path)) {}
  NSURL() = delete;

  // A file URL for the path, made absolute against the current folder (symbolic links
  // and ".." are kept as they are). Absent for an empty path.
  static std::shared_ptr<NSURL> fileURLWithPath(const std::string& path);

  bool isFileURL() const noexcept { return true; }
  // The absolute path of the item the URL names.
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};
