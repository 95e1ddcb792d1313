/*
 * Turns a WindowRecord into the window list's dictionary entry, writing a key for each optional
 * property that is present, and the alpha in every case.
 */
#include "platform/detail/wayland/WindowRecord.h"

#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"
#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "zrkeel/platform/foundation/NSDictionary.h"
#include "zrkeel/platform/foundation/NSNumber.h"
#include "zrkeel/platform/foundation/NSString.h"

namespace zrkeel::platform::wayland {

NSAny windowEntry(const WindowRecord& record) {
  NSDictionary::Entries e;
  // The tests ask whether a value is present, not what it is: a number of 0 or an onscreen of
  // false still gets its key.
  if (record.number) e.emplace(kCGWindowNumber, NSNumber::numberWithUnsignedInt(*record.number));
  if (record.pid) e.emplace(kCGWindowOwnerPID, NSNumber::numberWithInt(*record.pid));
  if (record.name) e.emplace(kCGWindowName, NSString(*record.name));
  if (record.bounds) e.emplace(kCGWindowBounds, CGRectCreateDictionaryRepresentation(*record.bounds));
  if (record.onscreen) e.emplace(kCGWindowIsOnscreen, NSNumber::numberWithBool(*record.onscreen));
  if (record.layer) e.emplace(kCGWindowLayer, NSNumber::numberWithInt(*record.layer));
  e.emplace(kCGWindowAlpha, NSNumber::numberWithDouble(record.alpha));
  return NSDictionary::dictionaryWithEntries(std::move(e));
}

}  // namespace zrkeel::platform::wayland
