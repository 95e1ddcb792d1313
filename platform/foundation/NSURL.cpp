/*
 * Turns a path into a file URL; a failure to make it absolute gives null, not an exception.
 */
#include "zrkeel/platform/foundation/NSURL.h"

#include <filesystem>
#include <system_error>

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path) {
  if (path.empty()) return nullptr;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return nullptr;
  return std::make_shared<NSURL>(absolute.string());
}
