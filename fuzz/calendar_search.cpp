// An iCalendar file given to the store and searched over a wide period.
#include <cstdint>

#include "fuzz/CalendarFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzCalendarFolder folder;
  folder.write(data, size);
  auto store = std::make_shared<EKEventStore>();
  searchWidePeriod(store);
  store->calendarsForEntityType(EKEntityTypeEvent);
  return 0;
}
