// zrkeel icon: the icon of a file or folder, optionally with a system badge.
#include <cstdio>
#include <map>
#include <stdexcept>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "zrkeel/platform/foundation/NSFileManager.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/CompositeIcon.h"
#include "zrkeel/Icons.h"

namespace zrkeel::cli {
namespace {

using Badge = std::shared_ptr<NSImage> (*)(const IconRef&);

const std::map<std::string, Badge>& badges() {
  static const std::map<std::string, Badge> table{
      {"alias", CompositeIcon::composedIconWithAliasBadgeAndOriginalIcon},
      {"locked", CompositeIcon::composedIconWithLockedBadgeAndOriginalIcon},
      {"mounted", CompositeIcon::composedIconWithMountedBadgeAndOriginalIcon},
      {"shared", CompositeIcon::composedIconWithSharedBadgeAndOriginalIcon},
      {"caution", CompositeIcon::composedIconWithAlertCautionBadgeBadgeAndOriginalIcon},
      {"script", CompositeIcon::composedIconWithAppleScriptBadgeAndOriginalIcon},
  };
  return table;
}

// The icon reference a badge goes over: the item's own icon when it is local and there,
// else that of its extension, else the generic document or folder icon.
IconRef baseIcon(const std::string& path, bool folder, bool local) {
  IconRef icon;
  if (local && NSFileManager::defaultManager()->fileExistsAtPath(path)) icon = CompositeIcon::iconRefForPath(path);
  const std::string extension = NSString(path).pathExtension().UTF8String();
  if (!icon && !folder && !extension.empty()) icon = CompositeIcon::iconRefForPathExtension(extension);
  if (!icon) GetIconRef(kOnSystemDisk, kSystemIconsCreator, folder ? kGenericFolderIcon : kGenericDocumentIcon, &icon);
  return icon;
}

int runIcon(const Arguments& args) {
  Options o(args, {"output", "badge"}, {"folder", "remote"});
  if (o.positional().size() != 1) throw UsageError("give one path");
  const std::string output = o.required("output");
  const std::string& path = o.positional()[0];
  const bool folder = o.has("folder"), local = !o.has("remote");
  std::shared_ptr<NSImage> icon;
  if (auto badge = o.value("badge")) {
    auto it = badges().find(*badge);
    if (it == badges().end()) {
      throw UsageError("bad badge '" + *badge + "': expected alias, locked, mounted, shared, caution or script");
    }
    icon = it->second(baseIcon(path, folder, local));
    if (!icon) throw std::runtime_error("the icon theme has no icon for " + path);
  } else {
    auto workspace = NSWorkspace::sharedWorkspace();
    icon = folder ? Icons::folderIconForPath(workspace, path, local) : Icons::fileIconForPath(workspace, path, local);
  }
  writePNG(*icon, output);
  std::printf("icon: %s\n", output.c_str());
  return 0;
}

const CommandRegistration registration({
    "icon",
    "write the icon of a file or folder as a 128 x 128 PNG, optionally badged",
    "  zrkeel icon PATH -o FILE.png [--folder] [--remote] [--badge alias|locked|mounted|shared|caution|script]\n\n"
    "  Without --badge: the item's own icon when it exists here (not with --remote), else the icon\n"
    "  of its extension when an application opens such files by default, else the generic\n"
    "  document icon (the generic folder icon with --folder). With --badge the badge is laid over\n"
    "  the lower-left quarter of the item's own icon, its extension's, or the generic one.\n"
    "  Icons come from the desktop's icon theme, then Adwaita, then hicolor.\n",
    runIcon,
});

}  // namespace
}  // namespace zrkeel::cli
