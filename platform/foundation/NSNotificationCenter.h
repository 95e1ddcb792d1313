#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "zrkeel/platform/foundation/NSNotification.h"
#include "zrkeel/platform/Export.h"

// Delivers notifications to the observers registered for them.
//
// An observer is registered under an identity (any pointer, usually the observing
// object), with a selector (the callable to run), an optional name (absent: every name)
// and an optional object (absent: any sender). The center keeps the object's address
// only, to compare senders; it does not keep the object alive.
//
// Thread-safe. Observers run on the posting thread, one after another in the order of
// registration, without the center's lock held: an observer may post, register or
// remove observers (itself included) while it runs. An observer removed before its turn
// in a delivery under way is skipped, and once removeObserver has returned the removed
// observer is never called again: removal waits for calls of it that are running on
// other threads to finish (a call on the removing thread itself is not waited for).
//
// Nothing throws. Without memory, a registration is not made and a post reaches none
// (or not all) of its observers. Observers are the caller's code and must not throw:
// an exception leaving one ends the process (std::terminate).
class ZR_EXPORT NSNotificationCenter {
 public:
  using Selector = std::function<void(const std::shared_ptr<NSNotification>&)>;

  NSNotificationCenter();
  ~NSNotificationCenter();
  NSNotificationCenter(const NSNotificationCenter&) = delete;
  NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

  // The process-wide center, made on first use (safe from several threads at once).
  static NSNotificationCenter& defaultCenter();

  void addObserver(const void* observer, Selector selector,
                   const std::optional<NSNotificationName>& name, const NSObject* object) noexcept;
  // Removes the observer's registrations that match: an absent name or object matches
  // every registration of the observer.
  void removeObserver(const void* observer, const std::optional<NSNotificationName>& name,
                      const NSObject* object) noexcept;
  void removeObserver(const void* observer) noexcept;

  // Whether a registration would receive a notification of the name from the object
  // now. Takes the center's lock, so what an observer's registration came after also
  // comes before what the asking thread does next.
  bool hasObserversForName(const NSNotificationName& name, const NSObject* object) const noexcept;

  void postNotification(const std::shared_ptr<NSNotification>& notification) noexcept;
  void postNotificationName(const NSNotificationName& name, const std::shared_ptr<NSObject>& object,
                            std::shared_ptr<const NSNotificationUserInfo> userInfo = nullptr) noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
