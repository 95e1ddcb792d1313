#include "zrkeel/platform/iconservices/IconServices.h"

#include <gio/gio.h>

#include <cstring>

#include "platform/iconservices/detail/FileReferences.h"
#include "platform/detail/OwnedHandles.h"
#include "platform/iconservices/detail/IconRefImpl.h"
#include "platform/iconservices/detail/IconTheme.h"
#include "platform/iconservices/detail/ItemIcons.h"

namespace {

using zrkeel::platform::iconservices::BuiltInIcon;
using zrkeel::platform::iconservices::IconTheme;
using zrkeel::platform::iconservices::ThemedIconFiles;

// The theme names of the system icons. The freedesktop icon names have no emblem for
// the mounted, caution and script badges: a mounted volume shows the hard-disk icon, a
// caution the important emblem (or the warning sign in themes without it), a script
// the script document icon.
std::vector<std::string> systemIconNames(OSType type) {
  switch (type) {
    case kGenericDocumentIcon: return {"text-x-generic"};
    case kGenericFolderIcon: return {"folder"};
    case kAppleScriptBadgeIcon: return {"text-x-script"};
    case kLockedBadgeIcon: return {"emblem-readonly"};
    case kMountedBadgeIcon: return {"drive-harddisk"};
    case kSharedBadgeIcon: return {"emblem-shared"};
    case kAliasBadgeIcon: return {"emblem-symbolic-link"};
    case kAlertCautionBadgeIcon: return {"emblem-important", "dialog-warning"};
    default: return {};
  }
}

// The built-in drawing a themed icon falls back to: the generic document or folder.
BuiltInIcon builtInIconForType(OSType type) {
  switch (type) {
    case kGenericDocumentIcon: return BuiltInIcon::document;
    case kGenericFolderIcon: return BuiltInIcon::folder;
    default: return BuiltInIcon::none;
  }
}

// A themed icon of the names, drawn as the built-in icon when none of what the themes
// hold for it can be drawn. When the themes hold none of the names, the built-in icon
// alone, or noIconDataAvailableErr for an icon without one.
OSErr themedIcon(std::vector<std::string> names, BuiltInIcon fallback, bool fallbackWhenAbsent, IconRef* out) {
  auto files = IconTheme::shared().lookup(names);
  *out = nullptr;
  if (!files && !(fallbackWhenAbsent && fallback != BuiltInIcon::none)) return noIconDataAvailableErr;
  auto icon = std::make_shared<OpaqueIconRef>();
  // Icons that would draw the same files in the same order, falling back alike, look the same.
  icon->key = "built-in " + std::to_string(static_cast<int>(fallback));
  if (files) {
    for (const ThemedIconFiles& theme : files->themes) icon->key += "\n" + theme.name + "\n" + theme.files.front().path;
  }
  icon->names = std::move(names);
  icon->files = std::move(files);
  icon->fallback = fallback;
  *out = std::move(icon);
  return noErr;
}

std::vector<std::string> themedNames(GIcon* icon) {
  std::vector<std::string> names;
  if (icon && G_IS_THEMED_ICON(icon)) {
    for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); name && *name; ++name) {
      names.emplace_back(*name);
    }
  }
  return names;
}

BuiltInIcon builtInIconForContentType(const gchar* contentType) {
  return g_content_type_is_a(contentType, "inode/directory") ? BuiltInIcon::folder : BuiltInIcon::document;
}

OSErr iconForContentType(const gchar* contentType, IconRef* out) {
  zrkeel::platform::GObjectPtr<GIcon> icon(g_content_type_get_icon(contentType));
  std::vector<std::string> names = themedNames(icon.get());
  icon.reset();
  return themedIcon(std::move(names), builtInIconForContentType(contentType), false, out);
}

}  // namespace

namespace zrkeel::platform::iconservices {

OSErr iconRefForItemAtPath(const std::string& path, IconRef* outIconRef) {
  *outIconRef = nullptr;
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GObjectPtr<GFileInfo> owned(g_file_query_info(
      file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
      nullptr, nullptr));
  file.reset();
  if (!owned) return fnfErr;
  GFileInfo* info = owned.get();
  const char* type = g_file_info_get_content_type(info);
  // Following links, GIO gives this type only to a link whose target is missing.
  if (type && std::strcmp(type, "inode/symlink") == 0) return fnfErr;
  std::vector<std::string> names;
  if (g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_STANDARD_ICON)) names = themedNames(g_file_info_get_icon(info));
  if (!names.empty()) {
    const BuiltInIcon fallback = type ? builtInIconForContentType(type) : BuiltInIcon::document;
    return themedIcon(std::move(names), fallback, false, outIconRef);
  }
  if (type) return iconForContentType(type, outIconRef);
  return noIconDataAvailableErr;
}

}  // namespace zrkeel::platform::iconservices

OSErr GetIconRef(FSVolumeRefNum vRefNum, OSType creator, OSType iconType, IconRef* theIconRef) {
  if (!theIconRef) return paramErr;
  *theIconRef = nullptr;
  std::vector<std::string> names = systemIconNames(iconType);
  if (vRefNum != kOnSystemDisk || creator != kSystemIconsCreator || names.empty()) return noSuchIconErr;
  return themedIcon(std::move(names), builtInIconForType(iconType), true, theIconRef);
}

OSErr CompositeIconRef(const IconRef& backgroundIconRef, const IconRef& foregroundIconRef,
                       IconRef* compositeIconRef) {
  if (!compositeIconRef) return paramErr;
  *compositeIconRef = nullptr;
  if (!backgroundIconRef || !foregroundIconRef) return paramErr;
  auto icon = std::make_shared<OpaqueIconRef>();
  icon->names = backgroundIconRef->names;
  icon->background = backgroundIconRef;
  icon->foreground = foregroundIconRef;
  icon->key = "(" + backgroundIconRef->key + ")+(" + foregroundIconRef->key + ")";
  *compositeIconRef = std::move(icon);
  return noErr;
}

OSErr GetIconRefFromFileInfo(const FSRef* inRef, UniCharCount /*inFileNameLength*/, const UniChar* /*inFileName*/,
                             FSCatalogInfoBitmap /*inWhichInfo*/, const FSCatalogInfo* /*inCatalogInfo*/,
                             IconServicesUsageFlags /*inUsageFlags*/, IconRef* outIconRef, SInt16* outLabel) {
  if (outLabel) *outLabel = 0;
  if (!outIconRef) return paramErr;
  *outIconRef = nullptr;
  if (!inRef) return paramErr;
  std::optional<std::string> path = zrkeel::platform::iconservices::pathForFSRef(*inRef);
  if (!path) return fnfErr;
  return zrkeel::platform::iconservices::iconRefForItemAtPath(*path, outIconRef);
}

OSErr GetIconRefFromTypeInfo(OSType inCreator, OSType inType, const std::optional<std::string>& inExtension,
                             const std::optional<std::string>& inMIMEType, IconServicesUsageFlags /*inUsageFlags*/,
                             IconRef* outIconRef) {
  if (!outIconRef) return paramErr;
  *outIconRef = nullptr;
  if (inExtension && !inExtension->empty()) {
    // The type of a file of that name whose content says nothing.
    const std::string name = "file." + *inExtension;
    zrkeel::platform::GCharPtr type(g_content_type_guess(name.c_str(), nullptr, 0, nullptr));
    return iconForContentType(type.get(), outIconRef);
  }
  if (inMIMEType && !inMIMEType->empty()) {
    zrkeel::platform::GCharPtr type(g_content_type_from_mime_type(inMIMEType->c_str()));
    if (!type) return paramErr;
    return iconForContentType(type.get(), outIconRef);
  }
  if (inType == 0) inType = kGenericDocumentIcon;  // nothing more to go by: a document
  if (inCreator == 0) inCreator = kSystemIconsCreator;
  return GetIconRef(kOnSystemDisk, inCreator, inType, outIconRef);
}

std::vector<std::string> IconRefGetThemeNames(const IconRef& iconRef) {
  return iconRef ? iconRef->names : std::vector<std::string>{};
}
