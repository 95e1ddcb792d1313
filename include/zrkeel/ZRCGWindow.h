#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "zrkeel/platform/foundation/NSNumber.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/Export.h"
#include "zrkeel/ZRWindowInformation.h"

// The system window list as ZRWindowInformation records, in the window list's order
// (front to back). Class-level operations only; everything runs on the caller's thread
// and nothing is kept between calls. Without memory for the records, an empty list.
class ZR_EXPORT ZRCGWindow : public NSObject {
 public:
  ZRCGWindow() = delete;

  // A record for every entry that CGWindowListCopyWindowInfo gives for the option bits
  // and the window number (passed on unchanged); an entry that is not a dictionary gives
  // a record of defaults. An empty list without a window system.
  static std::vector<std::shared_ptr<ZRWindowInformation>> windowInformationWithOption(CGWindowListOption option,
                                                                                       CGWindowID relativeToWindow) noexcept;
  // Every window the system lists: option 0, window number 0.
  static std::vector<std::shared_ptr<ZRWindowInformation>> windowInformation() noexcept;
  // The on-screen windows below the window (option kCGWindowListOptionOnScreenBelowWindow;
  // only the low 32 bits of the window number go on to the window list) that belong to the
  // process and are not fully transparent, in their order: the records for which
  // "(isOnscreen == YES) && (pid == %@) && (windowAlpha > 0)" holds with pid in place of
  // %@. A missing alpha reads as 0 and fails, a missing process identifier as 0; an
  // absent pid matches no record.
  static std::vector<std::shared_ptr<ZRWindowInformation>> windowInformationForPID(const std::shared_ptr<NSNumber>& pid,
                                                                                   std::int64_t belowWindow) noexcept;
};
