/*
 * Asks GIO for the content type that belongs to a filename extension or a MIME type, as the tag
 * class decides.
 */
#include "zrkeel/platform/iconservices/UTType.h"

#include <gio/gio.h>

#include "platform/detail/OwnedHandles.h"

std::optional<std::string> UTTypeCreatePreferredIdentifierForTag(const std::string& inTagClass,
                                                                 const std::string& inTag,
                                                                 const std::optional<std::string>& /*conforming*/) {
  if (inTag.empty()) return std::nullopt;
  zrkeel::platform::GCharPtr type;
  if (inTagClass == kUTTagClassFilenameExtension) {
    // GIO guesses from whole file names, so the extension gets a made-up stem: "png" is asked as
    // "file.png".
    const std::string name = "file." + inTag;
    type.reset(g_content_type_guess(name.c_str(), nullptr, 0, nullptr));
  } else if (inTagClass == kUTTagClassMIMEType) {
    type.reset(g_content_type_from_mime_type(inTag.c_str()));
  }
  if (!type) return std::nullopt;
  return std::string(type.get());
}
