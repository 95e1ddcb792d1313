/*
 * Builds images of icons with a badge laid over them, using Icon Services. The badge functions
 * fetch a system badge and hand it, with the original, to compositeIconWithOriginalIcon. The alias
 * functions first find an icon, by path or by extension, and then take the same route with the
 * alias badge. Lookup statuses are not passed on: an icon that was not found travels as an empty
 * IconRef.
 */
#include "zrkeel/CompositeIcon.h"

#include "platform/detail/Boundary.h"
#include "zrkeel/platform/foundation/NSFileManager.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/platform/foundation/NSURL.h"

namespace CompositeIcon {
namespace {

// The status is dropped; if the lookup writes nothing, the caller gets the IconRef as constructed.
IconRef systemIcon(OSType type) {
  IconRef icon;
  GetIconRef(kOnSystemDisk, kSystemIconsCreator, type, &icon);
  return icon;
}

std::shared_ptr<NSImage> composedIconWithBadge(OSType badge, const IconRef& originalIcon) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    return compositeIconWithOriginalIcon(originalIcon, systemIcon(badge));
  });
}

}  // namespace

std::shared_ptr<NSImage> compositeIconWithOriginalIcon(const IconRef& originalIcon,
                                                       const IconRef& overlayIcon) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    IconRef composite;
    // When the two cannot be combined, the original is still shown, only without its badge.
    if (CompositeIconRef(originalIcon, overlayIcon, &composite) != noErr) return NSImage::initWithIconRef(originalIcon);
    return NSImage::initWithIconRef(composite);
  });
}

std::shared_ptr<NSImage> composedIconWithAppleScriptBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept {
  return composedIconWithBadge(kAppleScriptBadgeIcon, originalIcon);
}

std::shared_ptr<NSImage> composedIconWithLockedBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept {
  return composedIconWithBadge(kLockedBadgeIcon, originalIcon);
}

std::shared_ptr<NSImage> composedIconWithMountedBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept {
  return composedIconWithBadge(kMountedBadgeIcon, originalIcon);
}

std::shared_ptr<NSImage> composedIconWithSharedBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept {
  return composedIconWithBadge(kSharedBadgeIcon, originalIcon);
}

std::shared_ptr<NSImage> composedIconWithAliasBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept {
  return composedIconWithBadge(kAliasBadgeIcon, originalIcon);
}

std::shared_ptr<NSImage> composedIconWithAlertCautionBadgeBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept {
  return composedIconWithBadge(kAlertCautionBadgeIcon, originalIcon);
}

FSRef fileSystemRefForPath(const std::string& path) noexcept {
  return zrkeel::platform::guarded([&]() -> FSRef {
    // Zeroed first, so that a path the call cannot resolve yields a zeroed FSRef instead of stray
    // bytes.
    FSRef ref{};
    CFURLGetFSRef(NSURL::fileURLWithPath(path), &ref);
    return ref;
  });
}

IconRef iconRefForPath(const std::string& path) noexcept {
  return zrkeel::platform::guarded([&]() -> IconRef {
    FSRef ref = fileSystemRefForPath(path);
    IconRef icon;
    // kFSCatInfoNone and the null pointers mean that no name or catalog data is supplied, so the
    // FSRef alone identifies the file.
    GetIconRefFromFileInfo(&ref, 0, nullptr, kFSCatInfoNone, nullptr, kIconServicesNormalUsageFlag, &icon, nullptr);
    return icon;
  });
}

IconRef iconRefForPathExtension(const std::string& extension) noexcept {
  return zrkeel::platform::guarded([&]() -> IconRef {
    IconRef icon;
    // With type 0 and no MIME type, the extension is what tells one kind of file from another.
    GetIconRefFromTypeInfo(kSystemIconsCreator, 0, extension, std::nullopt, kIconServicesNormalUsageFlag, &icon);
    return icon;
  });
}

std::shared_ptr<NSImage> aliasIconWithPathExtension(const std::string& extension) noexcept {
  return zrkeel::platform::guarded(
      [&] { return composedIconWithAliasBadgeAndOriginalIcon(iconRefForPathExtension(extension)); });
}

std::shared_ptr<NSImage> aliasIconWithPath(const std::string& path) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    auto fileManager = NSFileManager::defaultManager();
    IconRef icon;
    // The check follows symbolic links, so a link whose target is gone takes the extension branch
    // below.
    if (fileManager->fileExistsAtPath(path)) {
      icon = iconRefForPath(path);
      if (!icon) {
        // The file exists but has no icon of its own to offer. Links are resolved before choosing
        // a generic one, so a link to a directory gets the folder icon.
        const std::string resolved = NSString(path).stringByResolvingSymlinksInPath().UTF8String();
        bool isDirectory = false;
        const bool exists = fileManager->fileExistsAtPath(resolved, &isDirectory);
        // isDirectory counts only if the second check found something; otherwise the document icon
        // is used.
        icon = systemIcon(exists && isDirectory ? kGenericFolderIcon : kGenericDocumentIcon);
      }
    } else {
      // A missing path can still get a fitting icon: "notes.txt" is looked up as "txt".
      icon = iconRefForPathExtension(NSString(path).pathExtension().UTF8String());
    }
    return composedIconWithAliasBadgeAndOriginalIcon(icon);
  });
}

}  // namespace CompositeIcon
