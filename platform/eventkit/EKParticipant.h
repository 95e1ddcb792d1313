#pragma once

#include <optional>
#include <string>

#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"

// A person taking part in an event: its ORGANIZER or an ATTENDEE. Immutable.
class ZR_EXPORT EKParticipant : public NSObject {
 public:
  EKParticipant(std::optional<std::string> name, std::optional<std::string> url)
      : name_(std::move(name)), url_(std::move(url)) {}
  EKParticipant() = delete;

  // The display name (the CN parameter); absent when the entry has none.
  const std::optional<std::string>& name() const noexcept { return name_; }
  // The address, usually mailto:...
  const std::optional<std::string>& URL() const noexcept { return url_; }

 private:
  std::optional<std::string> name_;
  std::optional<std::string> url_;
};
