// An icon theme of any index.theme, with icon files under any folder names and file
// names, looked up by any names at any size and drawn; and any bytes counted as an SVG
// icon's work. A lookup answers only files of the names it was given, each in a theme
// folder or an unthemed one; whatever the files, drawing answers a picture of the size
// or nothing. Theme folders named in the index never lead out of the theme's folder.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTemporaryFolder.h"
#include "zrkeel/platform/appkit/NSColor.h"
#include "zrkeel/platform/appkit/NSGraphics.h"
#include "zrkeel/platform/appkit/NSImage.h"
#include "platform/iconservices/detail/IconRendering.h"
#include "platform/iconservices/detail/IconTheme.h"
#include "platform/iconservices/detail/SvgWorkBound.h"

namespace {

namespace fs = std::filesystem;
using namespace zrkeel::platform::iconservices;

constexpr const char* kSquareSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect x=\"2\" y=\"2\" width=\"12\" "
    "height=\"12\" fill=\"#ff0000\"/></svg>\n";

// The kinds of file an icon may be: drawable or not, as themes in the wild hold them.
std::string iconContent(std::uint8_t kind, const std::string& png) {
  switch (kind % 5) {
    case 0: return kSquareSvg;
    case 1: return png;
    case 2: return std::string(kSquareSvg).substr(0, 40);
    case 3: return "";
    default: return "\x89PNG\r\n\x1a\n garbage";
  }
}

// A relative path made of the text's components, with none that leaves the folder.
std::optional<fs::path> insideFolder(const std::string& text) {
  fs::path path;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string part = text.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != "." && part.find('\0') == std::string::npos) path /= part;
    start = end + 1;
  }
  return path;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream(path, std::ios::binary) << bytes;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzTemporaryFolder folder;
  static const std::string png = [] {
    // A 16-pixel PNG, made once by the platform.
    const std::string path = folder.path() + "/square.png";
    NSImage square({16, 16});
    square.lockFocus();
    NSColor::colorWithSRGBRed(0, 0.5, 0, 1)->set();
    NSRectFill({{0, 0}, {16, 16}});
    square.unlockFocus();
    square.writeToPNGFile(path);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  const fs::path base = fs::path(folder.path()) / "icons", unthemed = fs::path(folder.path()) / "pixmaps";
  std::error_code ignored;
  fs::remove_all(base, ignored);
  fs::remove_all(unthemed, ignored);
  // A parent theme that the index may name in Inherits.
  writeFile(base / "Parent/index.theme", "[Icon Theme]\nDirectories=32\n\n[32]\nSize=32\n");
  writeFile(base / "Parent/32/folder.svg", kSquareSvg);

  FuzzInput in(data, size);
  const std::string themeName = in.byte() % 4 ? "FuzzTheme" : in.text();
  writeFile(base / "FuzzTheme/index.theme", in.text(4096));
  for (int files = in.byte() % 8; files > 0; --files) {
    const std::optional<fs::path> subdir = insideFolder(in.text());
    const std::string name = in.text();
    const std::uint8_t kind = in.byte();
    if (subdir && name.find('/') == std::string::npos && name.find('\0') == std::string::npos && name != "." &&
        name != ".." && !name.empty()) {
      writeFile(base / "FuzzTheme" / *subdir / name, iconContent(kind, png));
    }
  }
  const std::string unthemedName = in.text();
  if (const std::optional<fs::path> inside = insideFolder(unthemedName); inside && !inside->empty()) {
    writeFile(unthemed / *inside, iconContent(in.byte(), png));
  }

  const std::unique_ptr<IconTheme> theme = IconTheme::read(themeName, {base.string()}, {unthemed.string()});
  for (int lookups = in.byte() % 4 + 1; lookups > 0; --lookups) {
    std::vector<std::string> names;
    for (int n = in.byte() % 4 + 1; n > 0; --n) names.push_back(in.text());
    const int pixels = in.byte() % 160 + 1;
    const std::shared_ptr<const ThemedIcon> icon = theme->lookup(names);
    if (!icon) continue;
    for (const ThemedIconFiles& files : icon->themes) {
      if (std::find(names.begin(), names.end(), files.name) == names.end() || files.files.empty() ||
          files.name.find('/') != std::string::npos) {
        std::abort();  // an answer for a name that was not asked for
      }
      for (const IconFile& file : files.files) {
        if (!endsWith(file.path, "/" + files.name + (file.svg ? ".svg" : ".png"))) std::abort();
        const fs::path normal = fs::path(file.path).lexically_normal();
        const bool inside = normal.string().rfind(base.string() + "/", 0) == 0 ||
                            normal.string().rfind(unthemed.string() + "/", 0) == 0;
        if (!inside) std::abort();  // a file outside the theme folders
      }
      if (iconFilesBySuitability(files, pixels).size() != files.files.size()) std::abort();
    }
    if (auto backing = themedIconBacking(*icon, pixels); backing && backing->pixelsWide() != pixels) std::abort();
  }
  svgWithinWorkBound(in.rest());
  return 0;
}
