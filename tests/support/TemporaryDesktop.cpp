/*
 * Builds a folder tree that looks like a user's desktop to GIO and GTK, and compares icons drawn
 * under it. The constructor writes the settings, MIME package and icon theme; environment() turns
 * the tree into variables, and runTests passes them to a second run of this same program. In that
 * process current() finds the tree again through kRootVariable, and themePNGForNames, scaledPNG
 * and meanDifference can produce an expected image from its themes and measure how far another one
 * is from it.
 */
#include "tests/support/TemporaryDesktop.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "zrkeel/platform/appkit/NSGraphics.h"

namespace zrkeel::testing {
namespace {

constexpr const char* kRootVariable = "ZRKEEL_TEST_DESKTOP";

// Creates the missing parent folders first, since an ofstream creates a file but no folders.
void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

}  // namespace

TemporaryDesktop::TemporaryDesktop() {
  namespace fs = std::filesystem;
  const fs::path root = folder_.path();
  for (const char* folder : {"data", "share/icons", "config", "etc", "cache", "home", "work"}) {
    fs::create_directories(root / folder);
  }
  // Only these folders of /usr/share are linked, so the system's own applications and other themes
  // stay out of XDG_DATA_DIRS.
  fs::create_directory_symlink("/usr/share/mime", root / "share/mime");
  fs::create_directory_symlink("/usr/share/glib-2.0", root / "share/glib-2.0");
  fs::create_directory_symlink("/usr/share/icons/Adwaita", root / "share/icons/Adwaita");
  fs::create_directory_symlink("/usr/share/icons/hicolor", root / "share/icons/hicolor");

  write(root / "config/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=ZRKeelTest\n");
  write(root / "config/mimeapps.list", "[Default Applications]\napplication/pdf=zrkeel-test-viewer.desktop\n");
  write(root / "data/applications/zrkeel-test-viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Test Viewer\nExec=true %f\nMimeType=application/pdf;\n");

  // A content type whose icons no theme holds, compiled into a MIME database of its own.
  write(root / "data/mime/packages/zrkeel-test.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-zrkeel-iconless\">\n"
        "    <comment>File of a type without icons</comment>\n"
        "    <icon name=\"zrkeel-no-such-icon\"/>\n"
        "    <generic-icon name=\"zrkeel-no-such-generic-icon\"/>\n"
        "    <glob pattern=\"*.iconless\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n");
  // Must come after the XML is written: the tool compiles the packages folder into the files that
  // MIME lookups read.
  ToolResult mime = runProgram("update-mime-database", {(root / "data/mime").string()},
                               {"XDG_DATA_HOME=" + (root / "data").string()});
  if (mime.status != 0) ADD_FAILURE() << "update-mime-database: " << mime.err;

  const fs::path theme = root / "data/icons/ZRKeelTest";
  // Both folders cover size 16, since the scalable one spans 8 to 512, but the fixed one is listed
  // first.
  write(theme / "index.theme",
        "[Icon Theme]\nName=ZRKeel Test\nInherits=Adwaita\nDirectories=16x16/mimetypes,scalable/mimetypes\n\n"
        "[16x16/mimetypes]\nSize=16\nType=Fixed\n\n"
        "[scalable/mimetypes]\nSize=128\nType=Scalable\nMinSize=8\nMaxSize=512\n");
  // The square runs from 2 to 14 in a view box of 16, a margin of 2/16 on each side; at 128 pixels
  // that is 16.
  write(theme / "scalable/mimetypes/text-x-generic.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
        "<rect x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#ff0000\"/></svg>\n");
  // The PNG is not written through write(), so its folder has to be made here.
  fs::create_directories(theme / "16x16/mimetypes");
  solidImage({16, 16}, kGreen)->writeToPNGFile((theme / "16x16/mimetypes/text-x-generic.png").string());
}

std::vector<std::string> TemporaryDesktop::environment() const {
  const std::string root = folder_.path();
  return {
      "XDG_DATA_HOME=" + root + "/data",
      "XDG_DATA_DIRS=" + root + "/share",
      "XDG_CONFIG_HOME=" + root + "/config",
      "XDG_CONFIG_DIRS=" + root + "/etc",
      "XDG_CACHE_HOME=" + root + "/cache",
      "HOME=" + root + "/home",
      // No session bus: the settings store is not asked, so the GTK settings decide.
      "DBUS_SESSION_BUS_ADDRESS=",
      "GSETTINGS_BACKEND=memory",
      "GIO_USE_VFS=local",
      std::string(kRootVariable) + "=" + root,
  };
}

::testing::AssertionResult TemporaryDesktop::runTests(const std::string& filter) const {
  // The link names the running executable itself, whatever argv[0] or the working directory is.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  ToolResult r = runProgram(self, {"--gtest_filter=" + filter}, environment());
  // Skipped tests leave gtest's exit status at 0, so the output is searched as well and a single
  // skipped test makes the run fail.
  const bool ran = r.out.find("[  PASSED  ]") != std::string::npos && r.out.find("[  SKIPPED ]") == std::string::npos;
  if (r.status == 0 && ran) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "under the temporary desktop, status " << r.status << ":\n" << r.out << r.err;
}

std::string TemporaryDesktop::current() {
  const char* root = std::getenv(kRootVariable);
  return root ? root : "";
}

// Themes are the outer loop and names the inner one, so any name found in an earlier theme beats a
// better fitting size in a later one.
std::string themePNGForNames(const std::string& desktopRoot, const std::vector<std::string>& names,
                             int minimumPixels) {
  namespace fs = std::filesystem;
  const std::regex sizeFolder("([0-9]+)x[0-9]+");
  for (const char* theme : {"data/icons/ZRKeelTest", "share/icons/Adwaita", "share/icons/hicolor"}) {
    const fs::path themeRoot = fs::path(desktopRoot) / theme;
    for (const std::string& name : names) {
      std::string best;
      int bestSize = 0;
      // With an error code, opening a theme folder that does not exist gives an empty range
      // instead of an exception.
      std::error_code error;
      for (const auto& size : fs::directory_iterator(themeRoot, error)) {
        std::smatch match;
        const std::string folder = size.path().filename().string();
        // Only names such as "48x48" pass; "scalable" and "48x48@2" do not match as a whole. The
        // first number is taken as the size.
        if (!std::regex_match(folder, match, sizeFolder)) continue;
        const int pixels = std::stoi(match[1]);
        for (const auto& context : fs::directory_iterator(size.path(), error)) {
          const fs::path file = context.path() / (name + ".png");
          if (!fs::exists(file)) continue;
          // Below the minimum a larger size wins, and from the minimum on a smaller one that still
          // reaches it. With a minimum of 32 and folders met in the order 16, 64, 48, 24, the
          // choice goes 16, 64, 48 and stays at 48; with only 16 and 24 it ends at 24.
          const bool better = best.empty() || (bestSize < minimumPixels ? pixels > bestSize
                                                                        : pixels >= minimumPixels && pixels < bestSize);
          if (better) {
            best = file.string();
            bestSize = pixels;
          }
        }
      }
      if (!best.empty()) return best;
    }
  }
  return "";
}

// Gives null when the file cannot be loaded. The result is square, so a PNG of another shape is
// stretched to fit.
std::shared_ptr<NSImage> scaledPNG(const std::string& path, CGFloat points) {
  auto png = NSImage::initWithContentsOfFile(path);
  if (!png) return nullptr;
  auto image = std::make_shared<NSImage>(CGSize{points, points});
  image->lockFocus();
  png->drawInRect({{0, 0}, {points, points}}, CGRectZero, NSCompositingOperationSourceOver, 1.0, true, nullptr);
  image->unlockFocus();
  return image;
}

double meanDifference(const NSImage& a, const NSImage& b, CGRect rect) {
  double total = 0;
  long count = 0;
  // Samples lie half a point in, at the centres: a width of 2 from 0 is read at 0.5 and 1.5.
  for (double y = rect.origin.y + 0.5; y < rect.origin.y + rect.size.height; ++y) {
    for (double x = rect.origin.x + 0.5; x < rect.origin.x + rect.size.width; ++x) {
      // A point for which an image has no pixel is compared as a default NSImagePixel.
      const NSImagePixel p = a.pixelAtPoint({x, y}).value_or(NSImagePixel{});
      const NSImagePixel q = b.pixelAtPoint({x, y}).value_or(NSImagePixel{});
      // Premultiplied, so that the colour of a nearly transparent pixel weighs little.
      auto diff = [&](int u, int v) { return std::abs(u * p.alpha - v * q.alpha) / 255.0; };
      // Opaque red against a pixel of all zeros adds 255 for red, 0 for green and blue and 255 for
      // alpha: 510 over 4 components, a mean of 127.5.
      total += diff(p.red, q.red) + diff(p.green, q.green) + diff(p.blue, q.blue) + std::abs(p.alpha - q.alpha);
      count += 4;
    }
  }
  // A rectangle without sample points gives 0, the same answer as equal images.
  return count ? total / count : 0;
}

}  // namespace zrkeel::testing
