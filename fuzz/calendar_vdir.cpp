// A vdir calendar of items with any names and contents (and any displayname), searched
// over a period near its events, then saved into: whatever a search found before the save is still
// found after it by a store reading the folder afresh, with the new event beside it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "fuzz/CalendarFuzzing.h"
#include "fuzz/FuzzInput.h"

namespace {

namespace fs = std::filesystem;

// Whether a name can be made as a file of the folder (it is a single component).
bool plainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && name.size() < 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzCalendarFolder folder;
  const fs::path calendar = fs::path(folder.path()) / "Fuzz";
  // Searches and saves through one long-lived store; another, reading afresh, checks the folder.
  static const auto store = std::make_shared<EKEventStore>();
  EmptiedAtInputEnd emptied(folder, store, [&calendar] {
    std::error_code ignored;
    fs::remove_all(calendar, ignored);
  });
  std::error_code ignored;
  fs::create_directory(calendar, ignored);

  FuzzInput in(data, size);
  if (in.flag()) writeFuzzFile(calendar / "displayname", in.text());
  for (int items = in.byte() % 8 + 1; items > 0; --items) {
    const std::string name = in.text();
    const std::string contents = in.text(16384);
    if (plainFileName(name)) writeFuzzFile(calendar / name, contents);
  }

  const CalendarSearchPeriod period = calendarSearchPeriodNear(data, size);
  auto before = searchPeriod(store, period);
  std::shared_ptr<EKCalendar> target;
  for (const auto& c : store->calendarsForEntityType(EKEntityTypeEvent)) {
    if (c->calendarIdentifier() == calendar.string()) target = c;
  }
  if (!target) return 0;  // a folder of other files only is no calendar
  auto event = EKEvent::eventWithEventStore(store);
  event->setTitle("Round trip m12-345-678");
  event->setStartDate(period.savedStart());
  event->setEndDate(period.savedEnd());
  event->setCalendar(target);
  std::shared_ptr<NSError> error;
  if (!store->saveEvent(event, EKSpanThisEvent, true, &error)) {
    std::fprintf(stderr, "the save into the vdir calendar failed: %s\n", error->localizedDescription().c_str());
    std::abort();
  }

  auto after = searchPeriod(emptied.checkingStore(), period);
  before.emplace_back("Round trip m12-345-678", secondsOf(period.savedStart()), secondsOf(period.savedEnd()));
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  if (!std::includes(after.begin(), after.end(), before.begin(), before.end())) {
    std::fprintf(stderr, "%zu events expected after the save, %zu found\n", before.size(), after.size());
    std::abort();
  }
  return 0;
}
