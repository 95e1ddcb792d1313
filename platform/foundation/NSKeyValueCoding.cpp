/*
 * Walks a dotted path through nested dictionaries, one key at a time.
 */
#include "zrkeel/platform/foundation/NSKeyValueCoding.h"

#include "zrkeel/platform/foundation/NSDictionary.h"

NSKeyValueCoding::~NSKeyValueCoding() = default;

NSAny NSKeyValueCoding::valueForKeyPath(const std::string& keyPath) const {
  std::size_t dot = keyPath.find('.');
  // Without a dot, substr takes the whole text and the loop is skipped. For bounds.Width this
  // reads bounds, then the loop reads Width.
  NSAny value = valueForKey(keyPath.substr(0, dot));
  while (dot != std::string::npos) {
    std::size_t start = dot + 1;
    dot = keyPath.find('.', start);
    auto dictionary = value.asDictionary();
    if (!dictionary) return {};
    value = dictionary->objectForKey(std::string_view(keyPath).substr(start, dot == std::string::npos ? dot : dot - start));
  }
  return value;
}
