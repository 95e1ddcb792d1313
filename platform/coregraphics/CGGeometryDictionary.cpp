/*
 * Writes a rectangle as a dictionary of four numbers and reads it back, with the same keys on both
 * sides so that a rectangle survives the round trip.
 */
#include "zrkeel/platform/coregraphics/CGGeometryDictionary.h"

#include "zrkeel/platform/foundation/NSNumber.h"

std::shared_ptr<NSDictionary> CGRectCreateDictionaryRepresentation(CGRect rect) {
  return NSDictionary::dictionaryWithEntries({
      {"X", NSNumber::numberWithDouble(rect.origin.x)},
      {"Y", NSNumber::numberWithDouble(rect.origin.y)},
      {"Width", NSNumber::numberWithDouble(rect.size.width)},
      {"Height", NSNumber::numberWithDouble(rect.size.height)},
  });
}

bool CGRectMakeWithDictionaryRepresentation(const std::shared_ptr<NSDictionary>& dict, CGRect* rect) noexcept {
  if (!dict || !rect) return false;
  auto x = dict->objectForKey("X").asNumber(), y = dict->objectForKey("Y").asNumber();
  auto width = dict->objectForKey("Width").asNumber(), height = dict->objectForKey("Height").asNumber();
  // All four are checked before *rect is written, so a failure never leaves it half filled.
  if (!x || !y || !width || !height) return false;
  *rect = CGRectMake(x->doubleValue(), y->doubleValue(), width->doubleValue(), height->doubleValue());
  return true;
}
