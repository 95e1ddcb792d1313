/*
 * Path operations that work on the text's UTF-8 bytes and convert the outcome back to UTF-16.
 */
#include <climits>
#include <cstdlib>
#include <memory>

#include "zrkeel/platform/foundation/NSString.h"

NSString NSString::pathExtension() const {
  std::string path = UTF8String();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  const std::string component = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = component.rfind('.');
  if (dot == std::string::npos) return NSString();
  return NSString(component.substr(dot + 1));
}

NSString NSString::stringByResolvingSymlinksInPath() const {
  const std::string path = UTF8String();
  if (path.empty()) return *this;
  // Given a null buffer, realpath allocates its result with malloc, hence the free deleter; it
  // answers null on failure, for instance when the item is missing.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return *this;
  return NSString(std::string(resolved.get()));
}
