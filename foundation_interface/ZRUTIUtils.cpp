#include "foundation_interface/ZRFoundation.h"
#include "zrkeel/platform/appkit/NSWorkspace.h"
#include "zrkeel/platform/iconservices/UTType.h"

bool ZRUTIUtils::hasDefaultApplicationForPathExtension(const std::string& pathExtension) {
  if (pathExtension.empty()) return false;
  std::optional<std::string> type =
      UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, pathExtension, std::nullopt);
  return type && NSWorkspace::sharedWorkspace()->URLForApplicationToOpenContentType(*type) != nullptr;
}
