// An iCalendar file given to the store and searched over a period near its events. One
// store reads every input, as a long-lived store reads a file that changes.
#include <cstdint>

#include "fuzz/CalendarFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzCalendarFolder folder;
  static const auto store = std::make_shared<EKEventStore>();
  const EmptiedAtInputEnd emptied(folder, store);
  folder.write(data, size);
  searchPeriod(store, calendarSearchPeriodNear(data, size));
  store->calendarsForEntityType(EKEntityTypeEvent);
  return 0;
}
