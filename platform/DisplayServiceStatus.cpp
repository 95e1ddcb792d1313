/*
 * Keeps the outcome and message of each service's latest exchange in one mutex-guarded table:
 * reportDisplayService overwrites an entry, lastDisplayServiceStatus returns a copy.
 */
#include "zrkeel/platform/DisplayServiceStatus.h"

#include "platform/detail/DisplayServiceReport.h"
#include "platform/detail/ThreadSafety.h"

namespace {

constexpr int kServices = 2;

zrkeel::platform::Mutex statusMutex;
DisplayServiceStatus statuses[kServices] ZR_GUARDED_BY(statusMutex);

int slot(DisplayService service) noexcept { return service == DisplayService::pasteboard ? 0 : 1; }

}  // namespace

DisplayServiceStatus lastDisplayServiceStatus(DisplayService service) noexcept {
  zrkeel::platform::MutexLock lock(statusMutex);
  try {
    return statuses[slot(service)];
  } catch (...) {
    // Out of memory for the message: the outcome alone.
    DisplayServiceStatus bare;
    // Still under the lock, so the outcome belongs to the entry whose copy failed; copying an enum
    // cannot throw.
    bare.outcome = statuses[slot(service)].outcome;
    return bare;
  }
}

namespace zrkeel::platform {

void reportDisplayService(DisplayService service, DisplayServiceOutcome outcome, std::string message) noexcept {
  zrkeel::platform::MutexLock lock(statusMutex);
  DisplayServiceStatus& status = statuses[slot(service)];
  status.outcome = outcome;
  // Swapping cannot throw, and the old text goes into the parameter, which outlives the lock.
  status.message.swap(message);
}

}  // namespace zrkeel::platform
