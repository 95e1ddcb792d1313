/*
 * Answers window list queries by taking the full list from a backend and filtering it by the
 * caller's options. An installed backend takes precedence over the session's, and the mutex guards
 * only that installed pointer. The filter relies on the list running front to back, because above
 * and below are decided by position alone.
 */
#include "zrkeel/platform/coregraphics/CGWindow.h"

#include <vector>

#include "platform/detail/DesktopSession.h"
#include "platform/detail/DisplayServiceReport.h"
#include "platform/detail/ThreadSafety.h"
#include "platform/detail/x11/X11WindowList.h"
#include "zrkeel/platform/foundation/NSNumber.h"

namespace {

using zrkeel::platform::Mutex;
using zrkeel::platform::MutexLock;

Mutex backendMutex;
std::shared_ptr<CGWindowListBackend> installedBackend ZR_GUARDED_BY(backendMutex);

// Serves one list, fixed at construction, to every caller; a null list becomes an empty array, so
// the copy is never null.
class FixedWindowList : public CGWindowListBackend {
 public:
  explicit FixedWindowList(std::shared_ptr<NSArray> list) : list_(list ? std::move(list) : NSArray::array()) {}
  std::shared_ptr<NSArray> copyWindowList() override { return list_; }

 private:
  std::shared_ptr<NSArray> list_;
};

// An entry that is no dictionary, or lacks the key, counts as off screen.
bool isOnscreen(const NSAny& entry) {
  auto dictionary = entry.asDictionary();
  auto value = dictionary ? dictionary->objectForKey(kCGWindowIsOnscreen).asNumber() : nullptr;
  return value && value->boolValue();
}

bool isWindow(const NSAny& entry, CGWindowID window) {
  auto dictionary = entry.asDictionary();
  auto number = dictionary ? dictionary->objectForKey(kCGWindowNumber).asNumber() : nullptr;
  // Comparing as numbers spares the entry from having to store the ID in one particular numeric
  // type.
  return number && number->compare(*NSNumber::numberWithUnsignedInt(window)) == NSOrderedSame;
}

bool isDesktopElement(const NSAny& entry) {
  auto dictionary = entry.asDictionary();
  auto layer = dictionary ? dictionary->objectForKey(kCGWindowLayer).asNumber() : nullptr;
  // Not descending means less than or equal: the icon level itself and everything beneath it
  // belong to the desktop.
  return layer && layer->compare(*NSNumber::numberWithInt(kCGDesktopIconWindowLevel)) != NSOrderedDescending;
}

// The entries of the full list, front to back, that the option selects.
std::vector<NSAny> select(const std::vector<NSAny>& all, CGWindowListOption option, CGWindowID window) {
  const bool above = option & kCGWindowListOptionOnScreenAboveWindow;
  const bool below = option & kCGWindowListOptionOnScreenBelowWindow;
  const bool including = option & kCGWindowListOptionIncludingWindow;
  const bool onscreenOnly = option & kCGWindowListOptionOnScreenOnly;

  // One past the end stands for no reference window; the null window ID never gets one.
  std::size_t reference = all.size();  // none
  if (above || below || including) {
    for (std::size_t i = 0; i < all.size() && window != kCGNullWindowID; ++i) {
      if (isWindow(all[i], window)) {
        reference = i;
        break;
      }
    }
  }
  std::vector<NSAny> kept;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const NSAny& entry = all[i];
    bool keep;
    if (above || below) {
      // With no reference to measure from, above and below both fall back to every window on
      // screen.
      if (reference == all.size()) {
        keep = isOnscreen(entry);
      } else if (i == reference) {
        keep = including;
      } else {
        // For the list A, B, C with B as reference, above keeps A and below keeps C, if they are
        // on screen.
        keep = ((above && i < reference) || (below && i > reference)) && isOnscreen(entry);
      }
    } else if (including) {
      // The window is kept even when off screen. Without a reference no index matches, and the
      // result is empty.
      keep = i == reference;
    } else {
      keep = !onscreenOnly || isOnscreen(entry);
    }
    // Applied last, so it can drop the reference window too.
    if (keep && (option & kCGWindowListExcludeDesktopElements) && isDesktopElement(entry)) keep = false;
    if (keep) kept.push_back(entry);
  }
  return kept;
}

}  // namespace

CGWindowListBackend::~CGWindowListBackend() = default;

std::shared_ptr<CGWindowListBackend> CGWindowListBackend::currentBackend() {
  {
    // The pointer is copied under the lock, which is released before the session's backend is
    // looked up.
    MutexLock lock(backendMutex);
    if (installedBackend) return installedBackend;
  }
  return sessionBackend();
}

std::shared_ptr<CGWindowListBackend> CGWindowListBackend::sessionBackend() {
  return zrkeel::platform::sessionWindowListBackend();
}

// Null removes the installed backend, and currentBackend goes back to the session's.
void CGWindowListBackend::setCurrentBackend(std::shared_ptr<CGWindowListBackend> backend) {
  MutexLock lock(backendMutex);
  installedBackend = std::move(backend);
}

std::shared_ptr<CGWindowListBackend> CGWindowListBackend::x11Backend() {
  // Made on first use and shared from then on; the language makes this initialisation thread-safe.
  static const std::shared_ptr<CGWindowListBackend> backend = zrkeel::platform::x11::makeWindowListBackend();
  return backend;
}

std::shared_ptr<CGWindowListBackend> CGWindowListBackend::backendWithWindowList(std::shared_ptr<NSArray> windowList) {
  return std::make_shared<FixedWindowList>(std::move(windowList));
}

// Answers an empty array, not null, when the backend has no list or an exception derived from
// std::exception is thrown. The window ID matters only with the above, below and including
// options.
std::shared_ptr<NSArray> CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) {
  try {
    zrkeel::platform::reportDisplayServiceSucceeded(DisplayService::windowList);
    auto all = CGWindowListBackend::currentBackend()->copyWindowList();
    if (!all) return NSArray::array();
    // The full list goes out as the backend gave it, without a filtered copy.
    if (option == kCGWindowListOptionAll) return all;
    return NSArray::arrayWithObjects(select(all->objects(), option, relativeToWindow));
  } catch (const std::exception&) {
    return NSArray::array();  // out of memory: nothing to list
  }
}
