#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/iconservices/FSRef.h"
#include "zrkeel/platform/iconservices/IconServices.h"
#include "zrkeel/platform/Export.h"

// Icons of files, folders and extensions, and icons with a system badge laid over the
// lower-left quarter (class-level operations on NSImage). Images are 128 x 128 points
// and belong to the caller; icon references passed in are only read. The badges and
// composites looked up on the way are released once the image exists.
//
// Nothing throws: without memory an image or icon reference is absent, and a
// file-system reference all zero.
namespace CompositeIcon {

// The original icon with the overlay over its lower-left quarter. The original alone
// when the overlay is absent; absent when the original is.
ZR_EXPORT std::shared_ptr<NSImage> compositeIconWithOriginalIcon(const IconRef& originalIcon,
                                                                 const IconRef& overlayIcon) noexcept;

// The original icon with one system badge (see platform/iconservices/IconServices.h for
// the theme icon each badge is).
ZR_EXPORT std::shared_ptr<NSImage> composedIconWithAppleScriptBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept;
ZR_EXPORT std::shared_ptr<NSImage> composedIconWithLockedBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept;
ZR_EXPORT std::shared_ptr<NSImage> composedIconWithMountedBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept;
ZR_EXPORT std::shared_ptr<NSImage> composedIconWithSharedBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept;
ZR_EXPORT std::shared_ptr<NSImage> composedIconWithAliasBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept;
ZR_EXPORT std::shared_ptr<NSImage> composedIconWithAlertCautionBadgeBadgeAndOriginalIcon(const IconRef& originalIcon) noexcept;

// The file-system reference of the existing item at the path; all zero (naming
// nothing) when there is none.
ZR_EXPORT FSRef fileSystemRefForPath(const std::string& path) noexcept;

// The icon of the item at the path, from its content type; absent when no item is
// there or the theme holds no icon for its type. Belongs to the caller.
ZR_EXPORT IconRef iconRefForPath(const std::string& path) noexcept;

// The icon of files with the extension (the generic document icon for an empty one);
// absent when the theme holds none. Belongs to the caller.
ZR_EXPORT IconRef iconRefForPathExtension(const std::string& extension) noexcept;

// The item's icon with the alias badge: for an existing item its own icon (or, when
// it has none, the generic folder icon for a directory and the generic document icon
// otherwise); for a missing one the icon of its extension.
ZR_EXPORT std::shared_ptr<NSImage> aliasIconWithPath(const std::string& path) noexcept;

// The icon of the extension with the alias badge.
ZR_EXPORT std::shared_ptr<NSImage> aliasIconWithPathExtension(const std::string& extension) noexcept;

}  // namespace CompositeIcon
