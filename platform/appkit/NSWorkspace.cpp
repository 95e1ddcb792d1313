/*
 * Finds icons for paths and file types, and the desktop entry that opens a content type. Icon
 * lookups go from specific to generic: the icon services are asked first, a generic icon stands in
 * when they leave the handle null, and a blank image when that is null too. The application lookup
 * has no such fallback and answers null.
 */
#include "zrkeel/platform/appkit/NSWorkspace.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "zrkeel/platform/appkit/NSHFSFileTypes.h"
#include "zrkeel/platform/iconservices/IconServices.h"
#include "platform/appkit/detail/ItemIcon.h"
#include "platform/detail/OwnedHandles.h"
#include "platform/iconservices/detail/ItemIcons.h"

namespace {

constexpr CGFloat kIconPoints = 128;

std::shared_ptr<NSImage> imageOrBlank(const IconRef& icon) {
  if (auto image = NSImage::initWithIconRef(icon)) return image;
  return std::make_shared<NSImage>(CGSize{kIconPoints, kIconPoints});
}

// The generic document or folder icon, which a theme or the built-in drawings always give.
IconRef genericIcon(OSType type = kGenericDocumentIcon) {
  IconRef icon;
  GetIconRef(kOnSystemDisk, kSystemIconsCreator, type, &icon);
  return icon;
}

}  // namespace

std::shared_ptr<NSWorkspace> NSWorkspace::sharedWorkspace() {
  static const auto workspace = std::make_shared<NSWorkspace>();
  return workspace;
}

namespace zrkeel::platform::appkit {

std::shared_ptr<NSImage> iconForItemAtPath(const std::string& path) {
  IconRef icon;
  const OSErr status = zrkeel::platform::iconservices::iconRefForItemAtPath(path, &icon);
  // Only a missing item gives null, which iconForFile turns into the generic document icon; an
  // item that exists but got no icon falls through to the folder or document one.
  if (status == fnfErr) return nullptr;
  if (!icon) icon = genericIcon(g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) ? kGenericFolderIcon : kGenericDocumentIcon);
  return imageOrBlank(icon);
}

}  // namespace zrkeel::platform::appkit

// The item's path is asked about once: no file reference is made for it on the way.
std::shared_ptr<NSImage> NSWorkspace::iconForFile(const std::string& fullPath) const {
  if (auto image = zrkeel::platform::appkit::iconForItemAtPath(fullPath)) return image;
  return imageOrBlank(genericIcon());
}

std::shared_ptr<NSImage> NSWorkspace::iconForFileType(const std::string& fileType) const {
  IconRef icon;
  // The order decides the reading: a nonzero type code wins, then a slash marks a content type
  // ("application/pdf"), and other non-empty text counts as an extension ("pdf"). The statuses are
  // not looked at, as a null icon already selects the generic one.
  if (OSType code = NSHFSTypeCodeFromFileType(fileType)) {
    GetIconRef(kOnSystemDisk, kSystemIconsCreator, code, &icon);
  } else if (fileType.find('/') != std::string::npos) {
    GetIconRefFromTypeInfo(kSystemIconsCreator, 0, std::nullopt, fileType, kIconServicesNormalUsageFlag, &icon);
  } else if (!fileType.empty()) {
    GetIconRefFromTypeInfo(kSystemIconsCreator, 0, fileType, std::nullopt, kIconServicesNormalUsageFlag, &icon);
  }
  return imageOrBlank(icon ? icon : genericIcon());
}

std::shared_ptr<NSURL> NSWorkspace::URLForApplicationToOpenContentType(const std::string& contentType) const {
  if (contentType.empty()) return nullptr;
  zrkeel::platform::GObjectPtr<GAppInfo> application(g_app_info_get_default_for_type(contentType.c_str(), FALSE));
  if (!application || !G_IS_DESKTOP_APP_INFO(application.get())) return nullptr;
  // The string belongs to the application object, so the URL is made from it before that reference
  // is released on return.
  const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(application.get()));
  return file ? NSURL::fileURLWithPath(file) : nullptr;
}
