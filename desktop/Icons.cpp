/*
 * Picks an icon for a file or folder path and remembers the choice. Both public functions only add
 * their kind and go through iconForPath, which looks in a cache first and calls decideIcon on a
 * miss. A hit builds a new image from the stored pixels and size, so a later change to the item's
 * icon or default application goes unseen while its entry stays.
 */
#include "zrkeel/Icons.h"

#include "foundation_interface/ZRFoundation.h"
#include "platform/appkit/detail/ItemIcon.h"
#include "platform/detail/Boundary.h"
#include "zrkeel/platform/coregraphics/CGImage.h"
#include "zrkeel/platform/foundation/NSCache.h"
#include "zrkeel/platform/appkit/NSHFSFileTypes.h"
#include "zrkeel/platform/foundation/NSString.h"
#include "zrkeel/platform/foundation/TextHash.h"
#include "zrkeel/platform/iconservices/IconServices.h"

namespace Icons {
namespace {

// A decided icon: its pixels, shared by every image made from it until one is drawn into.
struct DecidedIcon {
  CGImageRef pixels;
  CGSize size;
};

constexpr std::size_t kDecidedIconLimit = 4096;
using DecidedIcons = NSCache<std::string, DecidedIcon, TextHash>;

enum class Kind { file, folder };

// Kind and locality are not part of the key, so each pair has its own cache with its own limit: a
// local folder uses caches[1][1], a file that is not local caches[0][0].
DecidedIcons& decidedIcons(Kind kind, bool isLocalPath) {
  static DecidedIcons caches[2][2] = {{DecidedIcons(kDecidedIconLimit), DecidedIcons(kDecidedIconLimit)},
                                      {DecidedIcons(kDecidedIconLimit), DecidedIcons(kDecidedIconLimit)}};
  return caches[kind == Kind::folder][isLocalPath];
}

std::shared_ptr<NSImage> decideIcon(Kind kind, const std::string& path, bool isLocalPath) {
  // The item's own icon when it is there, found out by asking for that icon.
  if (isLocalPath && (kind == Kind::folder || path != ".DS_Store")) {
    // A null answer falls through to the choice by extension.
    if (auto image = zrkeel::platform::appkit::iconForItemAtPath(path)) return image;
  }
  auto workspace = NSWorkspace::sharedWorkspace();
  const std::string extension = NSString(path).pathExtension().UTF8String();
  const bool opensByDefault = !extension.empty() && ZRUTIUtils::hasDefaultApplicationForPathExtension(extension);
  // With a default opener for pdf, "report.pdf" gets the icon of that type; the kind counts only
  // in the generic fallback below.
  if (opensByDefault) return workspace->iconForFileType(extension);
  return workspace->iconForFileType(NSFileTypeForHFSTypeCode(kind == Kind::folder ? kGenericFolderIcon
                                                                                  : kGenericDocumentIcon));
}

std::shared_ptr<NSImage> iconForPath(Kind kind, const std::string& path, bool isLocalPath) noexcept {
  return zrkeel::platform::guarded([&]() -> std::shared_ptr<NSImage> {
    DecidedIcons& cache = decidedIcons(kind, isLocalPath);
    if (std::optional<DecidedIcon> decided = cache.objectForKey(path)) {
      return NSImage::initWithCGImage(decided->pixels, decided->size);
    }
    std::shared_ptr<NSImage> image = decideIcon(kind, path, isLocalPath);
    // An image that yields no pixels is still returned but not stored, so the next call decides
    // again.
    if (CGImageRef pixels = image->CGImageForProposedRect(nullptr, nullptr, nullptr)) {
      cache.setObject(path, DecidedIcon{std::move(pixels), image->size()});
    }
    return image;
  });
}

}  // namespace

std::shared_ptr<NSImage> fileIconForPath(const std::shared_ptr<NSWorkspace>& /*receiver*/, const std::string& path,
                                         bool isLocalPath) noexcept {
  return iconForPath(Kind::file, path, isLocalPath);
}

std::shared_ptr<NSImage> folderIconForPath(const std::shared_ptr<NSWorkspace>& /*receiver*/, const std::string& path,
                                           bool isLocalPath) noexcept {
  return iconForPath(Kind::folder, path, isLocalPath);
}

}  // namespace Icons
