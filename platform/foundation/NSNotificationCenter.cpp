#include "zrkeel/platform/foundation/NSNotificationCenter.h"

#include <algorithm>
#include <list>
#include <thread>
#include <vector>

#include "platform/detail/Boundary.h"
#include "platform/detail/ThreadSafety.h"

namespace {

using zrkeel::platform::ConditionVariable;
using zrkeel::platform::Mutex;
using zrkeel::platform::MutexLock;

struct Registration {
  const void* observer;
  NSNotificationCenter::Selector selector;
  std::optional<NSNotificationName> name;
  const NSObject* object;
  // Guarded by State::mutex (which the analysis cannot name from here).
  bool removed = false;
  std::vector<std::thread::id> callers;  // threads running the selector now
};

bool matches(const Registration& r, const NSNotification& n) {
  if (r.name && *r.name != n.name()) return false;
  return r.object == nullptr || r.object == n.object().get();
}

}  // namespace

struct NSNotificationCenter::State {
  Mutex mutex;
  ConditionVariable finished;  // a selector call ended
  // A list, so that removing observers moves them out without allocating.
  std::list<std::shared_ptr<Registration>> registrations ZR_GUARDED_BY(mutex);
};

NSNotificationCenter::NSNotificationCenter() : state_(std::make_unique<State>()) {}
NSNotificationCenter::~NSNotificationCenter() = default;

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
  // Never destroyed: observers may still be removed from static destructors.
  static auto* center = new NSNotificationCenter();
  return *center;
}

void NSNotificationCenter::addObserver(const void* observer, Selector selector,
                                       const std::optional<NSNotificationName>& name,
                                       const NSObject* object) noexcept {
  if (!selector) return;
  zrkeel::platform::guarded([&] {
    auto r = std::make_shared<Registration>();
    r->observer = observer;
    r->selector = std::move(selector);
    r->name = name;
    r->object = object;
    MutexLock lock(state_->mutex);
    state_->registrations.push_back(std::move(r));
  });
}

bool NSNotificationCenter::hasObserversForName(const NSNotificationName& name, const NSObject* object) const noexcept {
  MutexLock lock(state_->mutex);
  return std::any_of(state_->registrations.begin(), state_->registrations.end(),
                     [&](const std::shared_ptr<Registration>& r) {
                       return (!r->name || *r->name == name) && (r->object == nullptr || r->object == object);
                     });
}

void NSNotificationCenter::removeObserver(const void* observer,
                                          const std::optional<NSNotificationName>& name,
                                          const NSObject* object) noexcept {
  std::list<std::shared_ptr<Registration>> removed;
  MutexLock lock(state_->mutex);
  auto& all = state_->registrations;
  for (auto it = all.begin(); it != all.end();) {
    const auto& r = *it;
    bool match = r->observer == observer && (!name || r->name == name) && (!object || r->object == object);
    if (!match) {
      ++it;
      continue;
    }
    r->removed = true;
    removed.splice(removed.end(), all, it++);
  }

  // Wait for calls running on other threads; a call on this thread is the caller itself.
  auto self = std::this_thread::get_id();
  auto runningElsewhere = [&] {
    for (const auto& r : removed) {
      for (auto id : r->callers) {
        if (id != self) return true;
      }
    }
    return false;
  };
  while (runningElsewhere()) state_->finished.wait(state_->mutex);
  lock.unlock();
  // The selectors (and what they hold) are released here, outside the lock.
}

void NSNotificationCenter::removeObserver(const void* observer) noexcept {
  removeObserver(observer, std::nullopt, nullptr);
}

void NSNotificationCenter::postNotification(const std::shared_ptr<NSNotification>& notification) noexcept {
  if (!notification) return;
  // Without memory for the list of observers, or for a note of the running call, the
  // observers not yet called are not called.
  zrkeel::platform::guarded([&] {
    std::vector<std::shared_ptr<Registration>> targets;
    {
      MutexLock lock(state_->mutex);
      for (const auto& r : state_->registrations) {
        if (matches(*r, *notification)) targets.push_back(r);
      }
    }
    auto self = std::this_thread::get_id();
    for (const auto& r : targets) {
      {
        MutexLock lock(state_->mutex);
        if (r->removed) continue;
        r->callers.push_back(self);
      }
      zrkeel::platform::runCallerCode(r->selector, notification);
      {
        MutexLock lock(state_->mutex);
        auto it = std::find(r->callers.begin(), r->callers.end(), self);
        if (it != r->callers.end()) r->callers.erase(it);
      }
      state_->finished.notifyAll();
    }
  });
}

void NSNotificationCenter::postNotificationName(const NSNotificationName& name,
                                                const std::shared_ptr<NSObject>& object,
                                                std::shared_ptr<const NSNotificationUserInfo> userInfo) noexcept {
  zrkeel::platform::guarded(
      [&] { postNotification(std::make_shared<NSNotification>(name, object, std::move(userInfo))); });
}
