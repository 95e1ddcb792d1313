#include "zrkeel/User.h"

#include <set>

#include "foundation_interface/ZRFoundation.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/foundation/NSCharacterSet.h"
#include "zrkeel/platform/foundation/NSString.h"

namespace User {

std::uint64_t loggedInUserCount() noexcept {
  return zrkeel::platform::guarded([]() -> std::uint64_t {
    // One by one, not from an initializer list: GCC 12 destroys the texts already made
    // of such a list wrongly when a later one fails for want of memory.
    std::vector<std::string> arguments;
    arguments.emplace_back("-c");
    arguments.emplace_back("who -s | awk '{print $1}'");
    std::optional<std::vector<std::uint8_t>> output;
    if (!NSTask::runSyncCommandAtPath("/bin/sh", arguments, &output) || !output) {
      return 0;
    }
    auto text = NSString::stringWithUTF8String(
        std::string_view(reinterpret_cast<const char*>(output->data()), output->size()));
    if (!text) return 0;
    NSString trimmed = text->stringByTrimmingCharactersInSet(*NSCharacterSet::whitespaceAndNewlineCharacterSet());
    // No output names no user (the split would give one empty name).
    if (trimmed.length() == 0) return 0;
    std::set<std::u16string> names;
    for (const NSString& piece : trimmed.componentsSeparatedByString("\n")) names.insert(piece.characters());
    return names.size();
  });
}

}  // namespace User
