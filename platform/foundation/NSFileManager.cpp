/*
 * Answers existence questions with a single stat call, which follows links.
 */
#include "zrkeel/platform/foundation/NSFileManager.h"

#include <sys/stat.h>

std::shared_ptr<NSFileManager> NSFileManager::defaultManager() {
  static const auto manager = std::make_shared<NSFileManager>();
  return manager;
}

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
  return fileExistsAtPath(path, nullptr);
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
  if (path.empty()) return false;
  struct stat status {};
  // Every stat failure counts as absence, including a parent directory that may not be searched.
  if (stat(path.c_str(), &status) != 0) return false;
  if (isDirectory) *isDirectory = S_ISDIR(status.st_mode);
  return true;
}
