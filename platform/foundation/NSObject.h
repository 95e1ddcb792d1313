#pragma once

#include <memory>

#include "zrkeel/platform/Export.h"

// The root of the platform's reference-counted object classes. Objects live in
// std::shared_ptr; an object that hands itself out (as a notification's sender, say)
// reaches its own pointer through shared_from_this, so such objects are made with
// std::make_shared.
class ZR_EXPORT NSObject : public std::enable_shared_from_this<NSObject> {
 public:
  NSObject() = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;
  virtual ~NSObject();
};
