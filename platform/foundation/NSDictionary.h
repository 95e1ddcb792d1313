#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zrkeel/platform/foundation/NSAny.h"
#include "zrkeel/platform/foundation/NSKeyValueCoding.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/Export.h"

// An immutable dictionary from texts (UTF-8, compared byte for byte) to objects. It
// holds no nil values: an entry made with nil is left out, so its key is missing.
//
// Key-value reading (valueForKey) answers the object stored under the key.
class ZR_EXPORT NSDictionary : public NSObject, public NSKeyValueCoding {
 public:
  using Entries = std::map<std::string, NSAny, std::less<>>;

  NSDictionary() = default;
  explicit NSDictionary(Entries entries);
  NSDictionary(std::initializer_list<std::pair<const std::string, NSAny>> entries);

  static std::shared_ptr<NSDictionary> dictionary();
  static std::shared_ptr<NSDictionary> dictionaryWithEntries(Entries entries);
  // Pairs objects[i] with keys[i]; the longer list's extra elements are ignored.
  static std::shared_ptr<NSDictionary> dictionaryWithObjects(const std::vector<NSAny>& objects,
                                                             const std::vector<std::string>& keys);

  NSUInteger count() const noexcept { return entries_.size(); }
  // The object under the key, or nil when the key is missing.
  const NSAny& objectForKey(std::string_view key) const noexcept;
  // The keys in byte order.
  std::vector<std::string> allKeys() const;
  const Entries& entries() const noexcept { return entries_; }

  NSAny valueForKey(const std::string& key) const override { return objectForKey(key); }

  // Equal keys with equal objects (NSAny::isEqual).
  bool isEqualToDictionary(const NSDictionary& other) const noexcept;

 private:
  Entries entries_;
};
