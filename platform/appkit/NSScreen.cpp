#include "zrkeel/platform/appkit/NSScreen.h"

#include <mutex>

#include "platform/detail/DesktopSession.h"

namespace {

// Made on first use, so that a source installed before main is not reset afterwards.
struct InstalledSource {
  std::mutex mutex;
  NSScreen::ScreenListSource source;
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
    std::lock_guard lock(installed().mutex);
    source = installed().source;
  }
  return source ? source() : sessionScreens();
}

void NSScreen::setScreenListSource(ScreenListSource source) {
  std::lock_guard lock(installed().mutex);
  installed().source = std::move(source);
}
