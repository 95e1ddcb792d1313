#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/foundation/NSObject.h"
#include "zrkeel/platform/foundation/NSURL.h"
#include "zrkeel/platform/Export.h"

// The desktop's workspace: icons of files and types (through the icon services, at
// 128 x 128 points) and the applications that open them. Thread-safe.
class ZR_EXPORT NSWorkspace : public NSObject {
 public:
  NSWorkspace() = default;

  static std::shared_ptr<NSWorkspace> sharedWorkspace();

  // The icon the desktop shows for the item at the path (by its content type, sniffed
  // from its content where the name does not decide); the generic document icon when
  // no item is there. Never absent: without any icon theme it is a transparent image.
  std::shared_ptr<NSImage> iconForFile(const std::string& fullPath) const;

  // The icon of a file type: a four-character code as NSFileTypeForHFSTypeCode writes
  // it ("'fldr'"), a content type ("application/pdf"), or a filename extension
  // ("pdf"). Never absent, as iconForFile.
  std::shared_ptr<NSImage> iconForFileType(const std::string& fileType) const;

  // The desktop entry (its .desktop file) of the application that opens files of the
  // content type by default, as the desktop's default-application settings
  // (mimeapps.list) and installed applications decide; absent when there is none.
  std::shared_ptr<NSURL> URLForApplicationToOpenContentType(const std::string& contentType) const;
};
