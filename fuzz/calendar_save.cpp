// A save round trip: whatever a search finds in a calendar file before an event is saved
// to it is still found after the save, by a store that reads the file afresh.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "fuzz/CalendarFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzCalendarFolder folder;
  // Searches and saves through one long-lived store; a new one checks the file.
  static const auto store = std::make_shared<EKEventStore>();
  folder.write(data, size);
  auto before = searchWidePeriod(store);

  auto event = EKEvent::eventWithEventStore(store);
  event->setTitle("Round trip m12-345-678");
  event->setStartDate(*NSDateFromISO8601String("2001-02-03T04:05:06Z"));
  event->setEndDate(*NSDateFromISO8601String("2001-02-03T05:05:06Z"));
  event->setCalendar(store->defaultCalendarForNewEvents());
  std::shared_ptr<NSError> error;
  store->saveEvent(event, EKSpanThisEvent, true, &error);

  auto after = searchWidePeriod(std::make_shared<EKEventStore>());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  if (!std::includes(after.begin(), after.end(), before.begin(), before.end())) {
    std::fprintf(stderr, "%zu events before the save, %zu after, some of the first lost\n", before.size(),
                 after.size());
    std::abort();
  }
  return 0;
}
