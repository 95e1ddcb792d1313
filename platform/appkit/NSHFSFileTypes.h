#pragma once

#include <optional>
#include <string>

#include "zrkeel/platform/iconservices/MacTypes.h"
#include "zrkeel/platform/Export.h"

// The file-type text of a four-character code: its four characters in single quotes
// ("'docu'"), which the workspace's file-type operations take.
ZR_EXPORT std::string NSFileTypeForHFSTypeCode(OSType hfsFileTypeCode);
// The code of such a text; 0 for any other text.
ZR_EXPORT OSType NSHFSTypeCodeFromFileType(const std::string& fileTypeString);
