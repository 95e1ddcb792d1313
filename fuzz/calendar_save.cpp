// A save round trip: whatever a search finds in a calendar file before an event is saved
// to it is still found after the save, by a store that reads the file afresh.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "fuzz/CalendarFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzCalendarFolder folder;
  // Searches and saves through one long-lived store; another, reading afresh, checks the file.
  static const auto store = std::make_shared<EKEventStore>();
  EmptiedAtInputEnd emptied(folder, store);
  folder.write(data, size);
  const CalendarSearchPeriod period = calendarSearchPeriodNear(data, size);
  auto before = searchPeriod(store, period);

  auto event = EKEvent::eventWithEventStore(store);
  event->setTitle("Round trip m12-345-678");
  event->setStartDate(period.savedStart());
  event->setEndDate(period.savedEnd());
  event->setCalendar(store->defaultCalendarForNewEvents());
  std::shared_ptr<NSError> error;
  store->saveEvent(event, EKSpanThisEvent, true, &error);

  auto after = searchPeriod(emptied.checkingStore(), period);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  if (!std::includes(after.begin(), after.end(), before.begin(), before.end())) {
    std::fprintf(stderr, "%zu events before the save, %zu after, some of the first lost\n", before.size(),
                 after.size());
    std::abort();
  }
  return 0;
}
