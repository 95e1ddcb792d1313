/*
 * Finds an extension's default opener in two steps: the extension gives a content type, and the
 * type gives an application URL.
 */
#include "foundation_interface/ZRFoundation.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/appkit/NSWorkspace.h"
#include "zrkeel/platform/iconservices/UTType.h"

bool ZRUTIUtils::hasDefaultApplicationForPathExtension(const std::string& pathExtension) noexcept {
  if (pathExtension.empty()) return false;
  return zrkeel::platform::guarded([&] {
    std::optional<std::string> type =
        UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, pathExtension, std::nullopt);
    // Without a type the answer is false and the workspace is not asked.
    return type && NSWorkspace::sharedWorkspace()->URLForApplicationToOpenContentType(*type) != nullptr;
  });
}
