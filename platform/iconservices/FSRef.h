#pragma once

#include <cstdint>
#include <memory>

#include "zrkeel/platform/foundation/NSURL.h"
#include "zrkeel/platform/iconservices/MacTypes.h"
#include "zrkeel/platform/Export.h"

// An opaque record of 80 bytes that names an existing file-system item. It names the
// item that was at the path when it was made: once that item is removed or replaced
// (another inode at the path), the record names nothing. All zero names nothing.
struct FSRef {
  std::uint8_t hidden[80];
};

// Fills *fsRef for the item a file URL names (following symbolic links) and answers
// true; false, with *fsRef left alone, when the URL is absent, not a file URL, or names
// no existing item. Thread-safe.
ZR_EXPORT bool CFURLGetFSRef(const std::shared_ptr<NSURL>& url, FSRef* fsRef);
