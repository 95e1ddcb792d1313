/*
 * Gets an answer about calendar access and turns a refusal into an error the user can act on.
 * Callers run ensureAccess first, which asks if need be and blocks until the answer is in, and
 * then service, which throws if no kit can be made. Both read the status afresh from EKEventStore
 * and keep no copy.
 */
#include "CalendarAccess.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

#include "zrkeel/platform/eventkit/EKAuthorization.h"
#include "zrkeel/platform/eventkit/EKEventStore.h"

namespace zrkeel::cli {

const char* accessStatusName(EKAuthorizationStatus status) {
  switch (status) {
    case EKAuthorizationStatusNotDetermined: return "not determined";
    case EKAuthorizationStatusRestricted: return "restricted";
    case EKAuthorizationStatusDenied: return "denied";
    case EKAuthorizationStatusAuthorized: return "authorized";
  }
  return "unknown";
}

bool ensureAccess() {
  auto status = EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent);
  // An answer already given, whether yes or no, is returned at once and nobody is asked again.
  if (status != EKAuthorizationStatusNotDetermined) return status == EKAuthorizationStatusAuthorized;
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  auto store = std::make_shared<EKEventStore>();
  // The callback's own arguments are ignored; it only wakes the waiting thread, and the status is
  // read again afterwards. It captures locals by reference, so this function must not return
  // before it has run.
  store->requestAccessToEntityType(EKEntityTypeEvent, [&](bool, const std::shared_ptr<NSError>&) {
    std::lock_guard lock(mutex);
    done = true;
    answered.notify_all();
  });
  // The lock is taken only after the request is made, so a callback that runs at once on this
  // thread can lock the mutex. The done flag then keeps the wait from sleeping through an answer
  // that came early.
  std::unique_lock lock(mutex);
  answered.wait(lock, [&] { return done; });
  return EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent) == EKAuthorizationStatusAuthorized;
}

std::shared_ptr<ZREventKit> service() {
  auto kit = ZREventKit::initWithToken();
  if (kit) return kit;
  auto status = EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent);
  std::string why = "calendar access is " + std::string(accessStatusName(status));
  if (status == EKAuthorizationStatusDenied) {
    // A denial is the user's recorded answer: say where it is and how to take it back.
    why += ": the answer is recorded in " + EKAuthorizationPolicy::recordedAnswersPath() + " as " +
           EKAuthorizationPolicy::recordedAnswerKey(EKEntityTypeEvent) + "=denied under [" +
           EKAuthorizationPolicy::recordedAnswerGroup() + "]; set it to authorized, or remove it to be asked again";
  }
  throw std::runtime_error(why);
}

}  // namespace zrkeel::cli
