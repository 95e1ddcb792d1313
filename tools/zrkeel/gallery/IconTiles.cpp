// Gallery tiles of the icon families: a file, a folder and each badge.
#include "gallery/Gallery.h"
#include "zrkeel/CompositeIcon.h"
#include "zrkeel/Icons.h"

namespace zrkeel::cli {
namespace {

using namespace CompositeIcon;

// The common base of the badge tiles, so that they differ only in the badge. It is fetched anew
// for each tile drawn.
IconRef genericDocument() {
  IconRef icon;
  GetIconRef(kOnSystemDisk, kSystemIconsCreator, kGenericDocumentIcon, &icon);
  return icon;
}

// On Linux /proc/self/exe links to the running executable, so the file tile needs no installation
// path, and the root folder exists on every system. The workspace and the icons are asked for only
// when a tile is drawn, not while static initialisation is still running.
const GalleryRegistration registration({
    {"5 icons", "file: this program",
     [] { return Icons::fileIconForPath(NSWorkspace::sharedWorkspace(), "/proc/self/exe", true); }},
    {"5 icons", "folder: /", [] { return Icons::folderIconForPath(NSWorkspace::sharedWorkspace(), "/", true); }},
    {"5 icons", "alias badge", [] { return composedIconWithAliasBadgeAndOriginalIcon(genericDocument()); }},
    {"5 icons", "locked badge", [] { return composedIconWithLockedBadgeAndOriginalIcon(genericDocument()); }},
    {"5 icons", "mounted badge", [] { return composedIconWithMountedBadgeAndOriginalIcon(genericDocument()); }},
    {"5 icons", "shared badge", [] { return composedIconWithSharedBadgeAndOriginalIcon(genericDocument()); }},
    {"5 icons", "caution badge",
     [] { return composedIconWithAlertCautionBadgeBadgeAndOriginalIcon(genericDocument()); }},
    {"5 icons", "script badge", [] { return composedIconWithAppleScriptBadgeAndOriginalIcon(genericDocument()); }},
});

}  // namespace
}  // namespace zrkeel::cli
