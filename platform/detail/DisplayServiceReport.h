#pragma once

// Where the backends of the desktop services record how an exchange ended (see
// DisplayServiceStatus.h). Only platform/ sources include this header.

#include <string>

#include "zrkeel/platform/DisplayServiceStatus.h"

namespace zrkeel::platform {

// Records the outcome of the service's exchange under way; a later report replaces it.
void reportDisplayService(DisplayService service, DisplayServiceOutcome outcome, std::string message = {}) noexcept;

// Records success: called as an exchange begins, before the backend reports a failure.
inline void reportDisplayServiceSucceeded(DisplayService service) noexcept {
  reportDisplayService(service, DisplayServiceOutcome::succeeded);
}

}  // namespace zrkeel::platform
