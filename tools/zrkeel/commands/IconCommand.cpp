// zrkeel icon: the icon of a file or folder, optionally with a system badge.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

#include "Command.h"
#include "ImageFiles.h"
#include "Options.h"
#include "zrkeel/platform/foundation/NSFileManager.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/platform/iconservices/IconServices.h"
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

// What is at a local path, looked at without following a last symbolic link.
enum class Item { present, danglingLink, missing };

Item itemAt(const std::string& path, int* error) {
  struct stat link {}, target {};
  if (::lstat(path.c_str(), &link) != 0) {
    *error = errno;
    return Item::missing;
  }
  if (S_ISLNK(link.st_mode) && ::stat(path.c_str(), &target) != 0) return Item::danglingLink;
  return Item::present;
}

// A link that leads nowhere has the icon of the link itself, as gio info names it (the
// content type inode/symlink); the library, asking whether the link's target exists,
// would give the icon of its name.
IconRef danglingLinkIcon() {
  IconRef icon;
  GetIconRefFromTypeInfo(kSystemIconsCreator, 0, std::nullopt, "inode/symlink", kIconServicesNormalUsageFlag, &icon);
  return icon;
}

// The icon reference a badge goes over: the item's own icon when it is local and there,
// else that of its extension, else the generic document or folder icon.
IconRef baseIcon(const std::string& path, bool folder, bool local, Item item) {
  IconRef icon;
  if (local && item == Item::danglingLink) icon = danglingLinkIcon();
  if (!icon && local && NSFileManager::defaultManager()->fileExistsAtPath(path)) icon = CompositeIcon::iconRefForPath(path);
  const std::string extension = NSString(path).pathExtension().UTF8String();
  if (!icon && !folder && !extension.empty()) icon = CompositeIcon::iconRefForPathExtension(extension);
  if (!icon) GetIconRef(kOnSystemDisk, kSystemIconsCreator, folder ? kGenericFolderIcon : kGenericDocumentIcon, &icon);
  return icon;
}

int runIcon(const Arguments& args) {
  Options o(args, {"output", "badge"}, {"folder", "remote", "generic-if-missing"});
  if (o.positional().size() != 1) throw UsageError("give one path");
  const std::string& path = o.positional()[0];
  const bool folder = o.has("folder"), local = !o.has("remote");
  if (!local && o.has("generic-if-missing")) {
    throw UsageError("--generic-if-missing goes with a local path; --remote never looks at the disk");
  }
  int error = 0;
  const Item item = local ? itemAt(path, &error) : Item::present;
  // A local item that is not there is most likely a mistyped path: say so, and give the
  // library's answer for it (the icon of its name) only when asked to.
  if (item == Item::missing) {
    if (!o.has("generic-if-missing")) {
      throw std::runtime_error(path + ": " + std::strerror(error) + " (--generic-if-missing writes the icon of its name)");
    }
    std::fprintf(stderr, "zrkeel icon: note: %s: %s; writing the icon of its name\n", path.c_str(),
                 std::strerror(error));
  }
  const std::string output = o.required("output");
  std::shared_ptr<NSImage> icon;
  if (auto badge = o.value("badge")) {
    auto it = badges().find(*badge);
    if (it == badges().end()) {
      throw UsageError("bad badge '" + *badge + "': expected alias, locked, mounted, shared, caution or script");
    }
    icon = it->second(baseIcon(path, folder, local, item));
    if (!icon) throw std::runtime_error("the icon theme has no icon for " + path);
  } else if (item == Item::danglingLink) {
    icon = NSImage::initWithIconRef(danglingLinkIcon());
    if (!icon) throw std::runtime_error("the icon theme has no icon for the link " + path);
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
    "  zrkeel icon PATH -o FILE.png [--folder] [--remote | --generic-if-missing]\n"
    "                               [--badge alias|locked|mounted|shared|caution|script]\n\n"
    "  Without --badge: the item's own icon when it exists here, else the icon of its\n"
    "  extension when an application opens such files by default, else the generic document\n"
    "  icon (the generic folder icon with --folder). A PATH that does not exist is refused\n"
    "  unless --generic-if-missing asks for the icon of its name; --remote never looks at the\n"
    "  disk. A symbolic link that leads nowhere has the link's own icon. With --badge the badge\n"
    "  is laid over the lower-left quarter of the item's own icon, its extension's, or the\n"
    "  generic one.\n"
    "  Icons come from the desktop's icon theme, then Adwaita, then hicolor.\n",
    runIcon,
});

}  // namespace
}  // namespace zrkeel::cli
