// The SVG module's drawing (SvgModule.h): built into svg.so, not into the library
// (cmake/Modules.cmake).
#include <librsvg/rsvg.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/detail/ModuleEntry.h"
#include "platform/detail/OwnedHandles.h"
#include "platform/iconservices/detail/SvgModule.h"
#include "platform/iconservices/detail/SvgWorkBound.h"

namespace zrkeel::platform::iconservices {
namespace {

// The file's bytes when it holds at most limit of them.
std::optional<std::string> readSmallFile(const char* path, std::size_t limit) {
  FilePtr file(std::fopen(path, "rbe"));
  if (!file) return std::nullopt;
  // The buffer has room for one byte more than the limit, so a single read tells a file at the
  // limit from a longer one: with a limit of 10, a 10-byte file reads as 10 and passes, while a
  // longer one reads as 11 and is refused.
  std::string bytes(limit + 1, '\0');
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file.get());
  const bool failed = std::ferror(file.get());
  file.reset();
  if (failed || read > limit) return std::nullopt;
  bytes.resize(read);
  return bytes;
}

bool drawSVG(cairo_t* cr, const char* path, int pixels) {
  const std::optional<std::string> document = readSmallFile(path, kMaximumSvgBytes);
  // The count has to come before librsvg is given the document, since its limits bound the work
  // that parsing and rendering may then take.
  if (!document || !svgWithinWorkBound(*document)) return false;
  GErrorPtr error;
  GObjectPtr<RsvgHandle> handle(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document->data()),
                                                          document->size(), outParam(error)));
  if (!handle) return false;
  const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(pixels), static_cast<double>(pixels)};
  // A fresh error holder, because GLib expects the error slot it is handed to be null.
  GErrorPtr renderError;
  return rsvg_handle_render_document(handle.get(), cr, &viewport, outParam(renderError));
}

}  // namespace
}  // namespace zrkeel::platform::iconservices

ZRKEEL_DEFINE_MODULE_BUILD();

// The name and signature must match kSvgModuleEntry and SvgIconDrawing in SvgModule.h.
ZR_MODULE_ENTRY bool zrkeel_svg_draw_icon_file(cairo_t* cr, const char* path, int pixels) noexcept {
  try {
    return zrkeel::platform::iconservices::drawSVG(cr, path, pixels);
  } catch (...) {
    return false;  // no memory for the document
  }
}
