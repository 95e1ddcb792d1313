#pragma once

#include <optional>
#include <string>

#include "zrkeel/platform/Export.h"

// Content types, as the platform's type identifiers. Here they are the desktop's
// content types (shared MIME-info types such as "text/plain" and "inode/directory").
inline constexpr const char* kUTTagClassFilenameExtension = "public.filename-extension";
inline constexpr const char* kUTTagClassMIMEType = "public.mime-type";

// The content type of a tag: of a file named with the extension (the generic
// "application/octet-stream" for an extension the MIME database does not know), or of
// a MIME type. Absent for an empty tag or another tag class. The conforming type is
// not used.
ZR_EXPORT std::optional<std::string> UTTypeCreatePreferredIdentifierForTag(
    const std::string& inTagClass, const std::string& inTag, const std::optional<std::string>& inConformingToUTI);
