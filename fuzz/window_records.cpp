// Window records over arbitrary window-list entries: dictionaries whose keys hold
// anything (numbers of every kind, texts, nested dictionaries, arrays, nil), and
// entries that are not dictionaries at all. Every operation answers the entry's value or
// its default, and the process filter keeps only on-screen records of the process whose
// alpha is above 0, in the order of the list below the window.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "zrkeel/platform/coregraphics/CGWindow.h"
#include "zrkeel/platform/foundation/NSArray.h"
#include "zrkeel/platform/foundation/NSDictionary.h"
#include "zrkeel/platform/foundation/NSNumber.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/ZRCGWindow.h"
#include "zrkeel/ZRWindowInformation.h"

namespace {

const std::string& someKey(FuzzInput& in) {
  static const std::vector<std::string> kKeys = {
      kCGWindowNumber, kCGWindowOwnerPID, kCGWindowName, kCGWindowBounds, kCGWindowIsOnscreen, kCGWindowAlpha,
      kCGWindowLayer,  "X",               "Y",           "Width",         "Height",            "junk"};
  return kKeys[in.byte() % kKeys.size()];
}

std::shared_ptr<NSNumber> someNumber(FuzzInput& in) {
  switch (in.byte() % 7) {
    case 0: return NSNumber::numberWithBool(in.flag());
    case 1: return NSNumber::numberWithInt(static_cast<int>(in.raw32()));
    case 2: return NSNumber::numberWithUnsignedInt(in.raw32());
    case 3: return NSNumber::numberWithLongLong(static_cast<long long>(in.raw64()));
    case 4: return NSNumber::numberWithUnsignedLongLong(in.raw64());
    case 5: return NSNumber::numberWithFloat(static_cast<float>(in.number()));
    default: return NSNumber::numberWithDouble(in.number());
  }
}

NSAny someValue(FuzzInput& in, int depth) {
  switch (in.byte() % 6) {
    case 0: return nullptr;
    case 1: return NSAny(in.take(in.byte() % 32));
    case 2:
    case 3:
      if (depth < 2) {
        NSDictionary::Entries entries;
        for (int n = in.byte() % 6; n > 0; --n) entries.insert_or_assign(someKey(in), someValue(in, depth + 1));
        return NSDictionary::dictionaryWithEntries(std::move(entries));
      }
      return someNumber(in);
    case 4:
      if (depth < 2) {
        std::vector<NSAny> items;
        for (int n = in.byte() % 3; n > 0; --n) items.push_back(someValue(in, depth + 1));
        return NSArray::arrayWithObjects(std::move(items));
      }
      return someNumber(in);
    default: return someNumber(in);
  }
}

// The records' own operations, called once each.
void readEveryOperation(const ZRWindowInformation& record) {
  (void)record.isOnscreen();
  (void)record.windowFrame();
  for (const auto& n : {record.pid(), record.windowAlpha(), record.windowLevel(), record.windowNumber()}) {
    if (!n) std::abort();
  }
  if (!NSString::isWellFormedUTF8(record.windowName())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  std::vector<NSAny> list;
  for (int n = in.byte() % 12; n > 0; --n) {
    if (in.byte() < 16) {
      list.push_back(someValue(in, 2));  // not a dictionary
      continue;
    }
    NSDictionary::Entries entries;
    for (int k = in.byte() % 10; k > 0; --k) entries.insert_or_assign(someKey(in), someValue(in, 0));
    list.push_back(NSDictionary::dictionaryWithEntries(std::move(entries)));
  }
  for (const NSAny& entry : list) {
    if (auto d = entry.asDictionary()) readEveryOperation(ZRWindowInformationImpl(d));
  }
  // The absent dictionary answers every default.
  ZRWindowInformationImpl none(nullptr);
  if (none.windowName() != "<No Name>" || none.isOnscreen() || none.pid()->intValue() != 0) std::abort();

  CGWindowListBackend::setCurrentBackend(CGWindowListBackend::backendWithWindowList(NSArray::arrayWithObjects(list)));
  const std::shared_ptr<NSNumber> pid = in.flag() ? someNumber(in) : nullptr;
  const auto below = static_cast<std::int64_t>(in.raw64());
  const auto option = in.raw32();
  for (const auto& record : ZRCGWindow::windowInformationWithOption(option, static_cast<CGWindowID>(below)))
    readEveryOperation(*record);

  auto kept = ZRCGWindow::windowInformationForPID(pid, below);
  auto candidates = ZRCGWindow::windowInformationWithOption(kCGWindowListOptionOnScreenBelowWindow,
                                                           static_cast<CGWindowID>(below));
  const auto zero = NSNumber::numberWithInt(0);
  std::size_t next = 0;
  for (const auto& record : kept) {
    if (!pid || !record->isOnscreen() || record->pid()->compare(*pid) != NSOrderedSame ||
        record->windowAlpha()->compare(*zero) != NSOrderedDescending)
      std::abort();
    // In the order of the records below the window: the same entry, further on.
    while (next < candidates.size() && candidates[next]->windowNumber()->compare(*record->windowNumber()) != NSOrderedSame)
      ++next;
    if (next == candidates.size()) std::abort();
    ++next;
  }
  CGWindowListBackend::setCurrentBackend(nullptr);
  return 0;
}
