#pragma once

#include <string>

#include "zrkeel/platform/foundation/NSAny.h"
#include "zrkeel/platform/Export.h"

// Reading an object's properties by name, as predicates do (the platform's key-value
// coding, read-only). A class lists the keys it answers in its own header.
class ZR_EXPORT NSKeyValueCoding {
 public:
  virtual ~NSKeyValueCoding();

  // The value of the property named key, as an object: Booleans and numbers as NSNumber,
  // texts as NSString, geometry as NSValue. Nil for a key the object does not have.
  virtual NSAny valueForKey(const std::string& key) const = 0;

  // The value at the end of a dotted path ("bounds.Width"): each step reads the key on the
  // dictionary the previous step answered; nil as soon as a step answers something else.
  NSAny valueForKeyPath(const std::string& keyPath) const;

 protected:
  NSKeyValueCoding() = default;
  NSKeyValueCoding(const NSKeyValueCoding&) = default;
  NSKeyValueCoding& operator=(const NSKeyValueCoding&) = default;
};
