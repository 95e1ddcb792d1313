#pragma once

#include <memory>
#include <string>

#include "zrkeel/platform/appkit/NSImage.h"
#include "zrkeel/platform/appkit/NSWorkspace.h"
#include "zrkeel/platform/Export.h"

// File and folder icons on NSWorkspace: the item's own icon for a local item that
// exists, otherwise the icon of its extension when an application opens files with
// that extension by default, otherwise the generic document (or folder) icon. The
// operations work through the shared workspace whatever receiver they are given (it
// may be null). Images are 128 x 128 points and belong to the caller.
//
// The answer for a path is worked out once per process and kept: a later request for
// the same path, flag and kind gives an image of the same icon without looking at the
// disk or the default applications again, so an item created, removed or retyped
// since keeps the icon it first had. At most 4096 answers are kept per kind and flag.
//
// Nothing throws: without memory the answer is absent, and nothing is kept for the path.
namespace Icons {

// For a local item that exists, unless the path is exactly ".DS_Store", the item's
// own icon.
ZR_EXPORT std::shared_ptr<NSImage> fileIconForPath(const std::shared_ptr<NSWorkspace>& receiver,
                                                   const std::string& path, bool isLocalPath) noexcept;

// For a local item that exists, the item's own icon.
ZR_EXPORT std::shared_ptr<NSImage> folderIconForPath(const std::shared_ptr<NSWorkspace>& receiver,
                                                     const std::string& path, bool isLocalPath) noexcept;

}  // namespace Icons
