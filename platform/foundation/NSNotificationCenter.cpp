#include "zrkeel/platform/foundation/NSNotificationCenter.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Registration {
  const void* observer;
  NSNotificationCenter::Selector selector;
  std::optional<NSNotificationName> name;
  const NSObject* object;
  // Guarded by State::mutex.
  bool removed = false;
  std::vector<std::thread::id> callers;  // threads running the selector now
};

bool matches(const Registration& r, const NSNotification& n) {
  if (r.name && *r.name != n.name()) return false;
  return r.object == nullptr || r.object == n.object().get();
}

}  // namespace

struct NSNotificationCenter::State {
  std::mutex mutex;
  std::condition_variable finished;  // a selector call ended
  std::vector<std::shared_ptr<Registration>> registrations;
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
                                       const NSObject* object) {
  if (!selector) return;
  auto r = std::make_shared<Registration>();
  r->observer = observer;
  r->selector = std::move(selector);
  r->name = name;
  r->object = object;
  std::lock_guard lock(state_->mutex);
  state_->registrations.push_back(std::move(r));
}

bool NSNotificationCenter::hasObserversForName(const NSNotificationName& name, const NSObject* object) const {
  std::lock_guard lock(state_->mutex);
  return std::any_of(state_->registrations.begin(), state_->registrations.end(),
                     [&](const std::shared_ptr<Registration>& r) {
                       return (!r->name || *r->name == name) && (r->object == nullptr || r->object == object);
                     });
}

void NSNotificationCenter::removeObserver(const void* observer,
                                          const std::optional<NSNotificationName>& name,
                                          const NSObject* object) {
  std::vector<std::shared_ptr<Registration>> removed;
  std::unique_lock lock(state_->mutex);
  auto& all = state_->registrations;
  auto keep = std::stable_partition(all.begin(), all.end(), [&](const std::shared_ptr<Registration>& r) {
    bool match = r->observer == observer && (!name || r->name == name) && (!object || r->object == object);
    return !match;
  });
  for (auto it = keep; it != all.end(); ++it) {
    (*it)->removed = true;
    removed.push_back(*it);
  }
  all.erase(keep, all.end());

  // Wait for calls running on other threads; a call on this thread is the caller itself.
  auto self = std::this_thread::get_id();
  state_->finished.wait(lock, [&] {
    for (const auto& r : removed) {
      for (auto id : r->callers) {
        if (id != self) return false;
      }
    }
    return true;
  });
  lock.unlock();
  // The selectors (and what they hold) are released here, outside the lock.
}

void NSNotificationCenter::removeObserver(const void* observer) {
  removeObserver(observer, std::nullopt, nullptr);
}

void NSNotificationCenter::postNotification(const std::shared_ptr<NSNotification>& notification) {
  if (!notification) return;
  std::vector<std::shared_ptr<Registration>> targets;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& r : state_->registrations) {
      if (matches(*r, *notification)) targets.push_back(r);
    }
  }
  auto self = std::this_thread::get_id();
  for (const auto& r : targets) {
    {
      std::lock_guard lock(state_->mutex);
      if (r->removed) continue;
      r->callers.push_back(self);
    }
    // Selectors must not throw; a stray exception still leaves the bookkeeping sound.
    try {
      r->selector(notification);
    } catch (...) {
    }
    {
      std::lock_guard lock(state_->mutex);
      auto it = std::find(r->callers.begin(), r->callers.end(), self);
      if (it != r->callers.end()) r->callers.erase(it);
    }
    state_->finished.notify_all();
  }
}

void NSNotificationCenter::postNotificationName(const NSNotificationName& name,
                                                const std::shared_ptr<NSObject>& object,
                                                std::shared_ptr<const NSNotificationUserInfo> userInfo) {
  postNotification(std::make_shared<NSNotification>(name, object, std::move(userInfo)));
}
