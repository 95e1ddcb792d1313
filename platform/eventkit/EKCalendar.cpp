/*
 * Works out what keeps a calendar from its layout and, for vdir folders, from vdirsyncer's pairs,
 * making a new source object at each call.
 */
#include "zrkeel/platform/eventkit/EKCalendar.h"

#include "platform/eventkit/detail/VdirsyncerPairs.h"

using namespace zrkeel::platform::eventkit;

std::shared_ptr<EKSource> EKCalendar::source() const {
  if (layout_ == EKCalendarLayoutEds) return nullptr;
  if (layout_ == EKCalendarLayoutVdir) {
    if (auto kept = vdirsyncerPairOf(path_)) {
      return std::make_shared<EKSource>("vdirsyncer pair " + kept->pair,
                                        kept->withServer ? EKSourceTypeCalDAV : EKSourceTypeLocal);
    }
  }
  // Reached by file calendars and by vdir folders without a pair.
  return std::make_shared<EKSource>("On this computer", EKSourceTypeLocal);
}
