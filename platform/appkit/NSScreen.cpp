#include "zrkeel/platform/appkit/NSScreen.h"

#include "platform/detail/DesktopSession.h"
#include "platform/detail/ThreadSafety.h"

namespace {

using zrkeel::platform::Mutex;
using zrkeel::platform::MutexLock;

// Made on first use, so that a source installed before main is not reset afterwards.
struct InstalledSource {
  Mutex mutex;
  NSScreen::ScreenListSource source ZR_GUARDED_BY(mutex);
};
InstalledSource& installed() {
  static auto* source = new InstalledSource();
  return *source;
}

// The screens of the session's display system.
std::vector<std::shared_ptr<NSScreen>> sessionScreens() { return zrkeel::platform::sessionScreens(); }

}  // namespace

std::vector<std::shared_ptr<NSScreen>> NSScreen::screens() {
  ScreenListSource source;
  {
    InstalledSource& s = installed();
    MutexLock lock(s.mutex);
    source = s.source;
  }
  return source ? source() : sessionScreens();
}

void NSScreen::setScreenListSource(ScreenListSource source) {
  InstalledSource& s = installed();
  MutexLock lock(s.mutex);
  s.source = std::move(source);
}
