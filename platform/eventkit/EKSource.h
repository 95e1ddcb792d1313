#pragma once

#include <string>

#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/foundation/NSTypes.h"
#include "zrkeel/platform/Export.h"

// What keeps a calendar: this computer alone, or a sync tool that carries it to and
// from a server.
enum EKSourceType : NSInteger {
  EKSourceTypeLocal = 0,
  EKSourceTypeCalDAV = 2,  // kept in step with a CalDAV server
};

// A calendar's source. Immutable.
class ZR_EXPORT EKSource : public NSObject {
 public:
  EKSource(std::string title, EKSourceType type) : title_(std::move(title)), type_(type) {}
  EKSource() = delete;

  // "On this computer", or the sync tool and what it calls the pairing: "vdirsyncer
  // pair account".
  const std::string& title() const noexcept { return title_; }
  EKSourceType sourceType() const noexcept { return type_; }

 private:
  std::string title_;
  EKSourceType type_;
};
