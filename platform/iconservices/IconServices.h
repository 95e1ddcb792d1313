#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zrkeel/platform/iconservices/FSRef.h"
#include "zrkeel/platform/iconservices/MacTypes.h"
#include "zrkeel/platform/Export.h"

// Icon services over the freedesktop icon theme. An icon reference names an icon the
// theme holds (in all the sizes the theme has it in) or a badge laid over an icon; it
// is immutable, and std::shared_ptr releases it.
//
// The theme is the desktop's: its name comes from the desktop settings
// (org.gnome.desktop.interface icon-theme when set by the user, else gtk-icon-theme-name
// in gtk-3.0/settings.ini under $XDG_CONFIG_HOME or $XDG_CONFIG_DIRS, else the settings'
// default), followed by the themes it inherits from, then Adwaita, then hicolor. Themes
// are found in $XDG_DATA_HOME/icons, ~/.icons and the icons folder of each of
// $XDG_DATA_DIRS; unthemed icons in /usr/share/pixmaps. The theme is read once per
// process, on first use; everything here is thread-safe.
//
// An icon is drawn from the file that suits its size best. A file that cannot be drawn
// (not an image, truncated, an SVG asking for more work than an icon may take, a PNG of
// more than 2048 x 2048 pixels) or that draws nothing gives way to the theme's other
// files for the icon, then to the next theme's, and in the end to the generic document
// or folder drawn by the library (badges draw nothing then).
struct OpaqueIconRef;
using IconRef = std::shared_ptr<const OpaqueIconRef>;

inline constexpr FSVolumeRefNum kOnSystemDisk = -32768;

// The creator of the system icons, and the system icon types with the theme names they
// stand for (the first name the theme holds is used).
inline constexpr OSType kSystemIconsCreator = FourCharCodeFromText("macs");
inline constexpr OSType kGenericDocumentIcon = FourCharCodeFromText("docu");    // text-x-generic
inline constexpr OSType kGenericFolderIcon = FourCharCodeFromText("fldr");      // folder
inline constexpr OSType kAppleScriptBadgeIcon = FourCharCodeFromText("scrp");   // text-x-script
inline constexpr OSType kLockedBadgeIcon = FourCharCodeFromText("lbdg");        // emblem-readonly
inline constexpr OSType kMountedBadgeIcon = FourCharCodeFromText("mbdg");       // drive-harddisk
inline constexpr OSType kSharedBadgeIcon = FourCharCodeFromText("sbdg");        // emblem-shared
inline constexpr OSType kAliasBadgeIcon = FourCharCodeFromText("abdg");         // emblem-symbolic-link
inline constexpr OSType kAlertCautionBadgeIcon = FourCharCodeFromText("cbdg");  // emblem-important, dialog-warning

using IconServicesUsageFlags = std::uint32_t;
inline constexpr IconServicesUsageFlags kIconServicesNormalUsageFlag = 0;
using FSCatalogInfoBitmap = std::uint32_t;
inline constexpr FSCatalogInfoBitmap kFSCatInfoNone = 0;
struct FSCatalogInfo;  // catalogue information is never read

inline constexpr OSErr noSuchIconErr = -2581;
inline constexpr OSErr noIconDataAvailableErr = -2582;

// The system icon of a type (one of the types above) from the system disk with the
// system creator; noSuchIconErr for any other volume, creator or type, and
// noIconDataAvailableErr when the theme holds none of a badge's names. The generic
// document and folder icons are always there: when no theme holds them, or none of the
// theme files can be drawn, they are the library's own drawings (a white page, a blue
// folder). *theIconRef is set to the icon, or to absent on failure.
ZR_EXPORT OSErr GetIconRef(FSVolumeRefNum vRefNum, OSType creator, OSType iconType, IconRef* theIconRef);

// A new icon: the foreground scaled to half the background's size over the lower-left
// quarter of the background. paramErr (and absent) when either is absent.
ZR_EXPORT OSErr CompositeIconRef(const IconRef& backgroundIconRef, const IconRef& foregroundIconRef,
                                 IconRef* compositeIconRef);

// The icon the desktop shows for the item: that of the content type GIO finds for it,
// sniffing its content when its name does not decide. The file name and the catalogue
// information are not needed (the record names the item); the usage flags are ignored
// and *outLabel, when given, is set to 0. fnfErr when the record names no existing
// item, noIconDataAvailableErr when the theme holds none of the type's icon names;
// *outIconRef is absent then.
ZR_EXPORT OSErr GetIconRefFromFileInfo(const FSRef* inRef, UniCharCount inFileNameLength, const UniChar* inFileName,
                                       FSCatalogInfoBitmap inWhichInfo, const FSCatalogInfo* inCatalogInfo,
                                       IconServicesUsageFlags inUsageFlags, IconRef* outIconRef, SInt16* outLabel);

// The icon of a file type: of the extension's content type when an extension is given
// (an unknown extension gives the generic binary icon), else of the MIME type, else the
// system icon of inType with the system creator. noIconDataAvailableErr (and absent)
// when the theme holds none of the names, paramErr when nothing names a type.
ZR_EXPORT OSErr GetIconRefFromTypeInfo(OSType inCreator, OSType inType, const std::optional<std::string>& inExtension,
                                       const std::optional<std::string>& inMIMEType,
                                       IconServicesUsageFlags inUsageFlags, IconRef* outIconRef);

// The theme names an icon stands for, most specific first; for a composite, those of
// its background. Empty for an absent icon.
ZR_EXPORT std::vector<std::string> IconRefGetThemeNames(const IconRef& iconRef);
